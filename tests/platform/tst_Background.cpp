/*
 * Checks runAlongsideEvents with a fake event loop: a step that sleeps on another thread must
 * finish while the loop counts its yields, and a Failure thrown inside the step must reach the
 * caller with its description unchanged.
 */
#include "platform/Background.h"
#include "support/Fakes.h"

#include <QtTest>

#include <thread>

using namespace strandel;

// A long step on a worker thread: the event loop keeps running, and a failure reaches the caller.
class BackgroundTest : public QObject {
    Q_OBJECT
private slots:
    void eventsRunWhileTheStepWorks();
    void failureIsThrownToTheCaller();
};

void BackgroundTest::eventsRunWhileTheStepWorks()
{
    testing::FakeEventLoop events;
    bool stepRan = false;
    // The step sleeps 60 ms, long enough that the caller has to yield to the event loop several
    // times before the step ends.
    runAlongsideEvents(events, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        stepRan = true;
    });
    QVERIFY(stepRan);
    // Three or more yields show that events kept running while the step worked, not only once
    // before or after it.
    QVERIFY(events.yields >= 3);
}

void BackgroundTest::failureIsThrownToTheCaller()
{
    testing::FakeEventLoop events;
    try {
        runAlongsideEvents(events, [] { throw Failure("No space left on device"); });
        QFAIL("no failure reached the caller");
    } catch (const Failure& failure) {
        QCOMPARE(failure.description(), QStringLiteral("No space left on device"));
    }
}

QTEST_GUILESS_MAIN(BackgroundTest)
#include "tst_Background.moc"
