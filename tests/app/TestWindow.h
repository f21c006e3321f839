#pragma once

#include "app/FakeDesktop.h"
#include "app/Form1.h"
#include "platform/qt/ReportView.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace strandel::testing {

// What a window test may give the window in place of a fake.
struct InPlaceOfFakes {
    SettingsStore* settings = nullptr;
    EventLoop* events = nullptr;
    Clipboard* clipboard = nullptr;
    // The window's own group (its place, the dialogs' folders, the text boxes' history).
    SettingsStore* windowState = nullptr;
};

// The main window over the recording fakes of the desktop, as the window tests open it: the
// settings a former run stored, and where a test needs it another settings store, event loop or
// clipboard in place of the fake.
struct TestWindow : FakeDesktop {
    explicit TestWindow(QMap<QString, QString> stored = {}, InPlaceOfFakes replaced = {})
    {
        settings.values = std::move(stored);
        form = std::make_unique<Form1>(DesktopServices{boxes, dialogs, replaced.settings ? *replaced.settings : settings,
            replaced.clipboard ? *replaced.clipboard : clipboard, shell, replaced.events ? *replaced.events : events,
            replaced.windowState ? *replaced.windowState : windowState});
    }

    template <typename T> T* find(const QString& name) const { return form->findChild<T*>(name); }
    void click(const QString& button) const { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    // The results as the view shows them, a row's cells joined by "|".
    QStringList resultTexts() const
    {
        QStringList rows;
        const QAbstractItemModel* model = find<ReportView>(QStringLiteral("ListView2"))->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->index(row, column).data().toString();
            rows << cells.join('|');
        }
        return rows;
    }

    std::unique_ptr<Form1> form;
};

}  // namespace strandel::testing
