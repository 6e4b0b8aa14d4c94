/*
 * Checks that DoEvents runs a queued call and that a yield hook is told of throttled requests
 * while it is set.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "TestSupport.h"

TEST(EventQueue, DoEventsRunsPendingEvents) {
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
    forms::DoEvents();
    EXPECT_TRUE(ran);
}

TEST(EventQueue, YieldHookSeesEveryThrottledRequest) {
    int requests = 0;
    forms::SetYieldHook([&] { ++requests; });
    for (int i = 0; i < 5; ++i) forms::DoEventsThrottled();
    // Once the hook is cleared, the sixth request goes uncounted.
    forms::SetYieldHook(nullptr);
    forms::DoEventsThrottled();
    EXPECT_EQ(requests, 5);
}
