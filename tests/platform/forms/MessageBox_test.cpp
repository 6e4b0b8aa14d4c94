/*
 * Checks that a message box raised under a recorder takes the queued answer, or OK once the queue
 * is empty, and that both calls are recorded in order.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

TEST(MessageBox, HandlerRecordsTheBoxAndAnswersIt) {
    testsupport::MessageRecorder recorder;
    recorder.Queue(forms::Answer::No);
    EXPECT_EQ(forms::MsgBox("Do you want to close the window?", forms::Buttons::YesNo,
                            forms::Icon::Question, "Exit Form"),
              forms::Answer::No);
    EXPECT_EQ(forms::MsgBox("Done"), forms::Answer::OK);
    ASSERT_EQ(recorder.calls().size(), 2u);
    EXPECT_EQ(recorder.calls()[0].title, "Exit Form");
    EXPECT_EQ(recorder.calls()[0].buttons, forms::Buttons::YesNo);
    EXPECT_EQ(recorder.last(), "Done");
}
