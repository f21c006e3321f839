#pragma once

#include "engine/TextSetList.h"

namespace strandel::testing {

// The text set list as a plain list with a selection that behaves like the dialog's.
class FakeTextSetItems : public TextSetItems {
public:
    int count() const override { return int(list.size()); }
    QString item(int index) const override { return list.at(index); }
    void addItem(const QString& text) override { list << text; }
    void removeItem(int index) override
    {
        list.removeAt(index);
        selected = selected == index ? -1 : selected > index ? selected - 1 : selected;
    }
    void clear() override
    {
        list.clear();
        selected = -1;
    }
    int selectedIndex() const override { return selected; }

    QStringList list;
    int selected = -1;
};

} // namespace strandel::testing
