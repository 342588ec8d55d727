/*
 * Tests MessageBox::Show by answering real boxes. AnswerNextBox arms a timer that finds the
 * visible QMessageBox, records its caption and button texts, and clicks one, while Show is still
 * waiting. The tests check the Japanese button texts and the answer returned. A worker's call is
 * shown through the main-thread runner and gets AnswerNo once the runner has ended. SetNextAnswer
 * and SetAnswerer answer without any box.
 */
#include "platform/qt/message_box.h"

#include <gtest/gtest.h>

#include "platform/qt/tests/wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <thread>

#include "platform/qt/main_thread_runner.h"
#include "platform/thread.h"

namespace tivoran::platform {
namespace {

// Presses the button with `text` on the box that comes up, after noting every button text.
void AnswerNextBox(const QString& text, QStringList* seen, QString* caption) {
    // The timer fires inside the box's own event loop, while Show has not yet returned.
    QTimer::singleShot(10, [=] {
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        // With no box visible yet, the timer re-arms itself and tries again 10 ms later.
        if (!box) return AnswerNextBox(text, seen, caption);
        *caption = box->windowTitle();
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            // Without the access key: "はい(&Y)" reads "はい".
            const QString plain = b->text().remove(QRegularExpression("\\(&.\\)")).remove('&');
            seen->append(plain);
            if (plain == text) chosen = b;
        }
        // Every button's text is noted before the click, so the caller sees them all.
        if (chosen) chosen->click();
    });
}

TEST(MessageBoxTest, JapaneseButtonsAndTheAnswerPressed) {
    QStringList seen;
    QString caption;
    AnswerNextBox(QStringLiteral("いいえ"), &seen, &caption);
    EXPECT_EQ(MessageBox::Show(" 終了しますか？", "Tivoran", MessageBox::YesNo),
              MessageBox::AnswerNo);
    EXPECT_TRUE(seen.contains(QStringLiteral("はい")));
    EXPECT_TRUE(seen.contains(QStringLiteral("いいえ")));
    EXPECT_EQ(caption, QStringLiteral("Tivoran"));

    seen.clear();
    AnswerNextBox(QStringLiteral("キャンセル"), &seen, &caption);
    EXPECT_EQ(MessageBox::Show("x", "New バージョンのお知らせ", MessageBox::YesNoCancel),
              MessageBox::AnswerCancel);
    // YesNoCancel gives three buttons, all noted.
    EXPECT_EQ(seen.size(), 3);
}

TEST(MessageBoxTest, FromAWorkerTheBoxIsShownOnTheMainThread) {
    InstallMainThreadRunner();
    QStringList seen;
    QString caption;
    AnswerNextBox(QStringLiteral("はい"), &seen, &caption);
    std::atomic<bool> done{false};
    MessageBox::Answer answer = MessageBox::AnswerNo;
    std::thread worker([&] {
        answer = MessageBox::Show("q", "Tivoran", MessageBox::YesNo);
        done = true;
    });
    // Polling on the main thread lets the worker's box come up here, where the armed timer answers
    // it.
    EXPECT_TRUE(testing::WaitUntil([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(answer, MessageBox::AnswerYes);
    // After the loop: no box, the safe answer.
    EndMainThreadSteps();
    std::thread late([&] { answer = MessageBox::Show("q", "Tivoran", MessageBox::YesNo); });
    late.join();
    EXPECT_EQ(answer, MessageBox::AnswerNo);
    SetMainThreadRunner(nullptr);
}

TEST(MessageBoxTest, SeamsAnswerWithoutABox) {
    // SetNextAnswer answers without a box, so no timer is armed.
    MessageBox::SetNextAnswer(MessageBox::AnswerYes);
    EXPECT_EQ(MessageBox::Show("a", "b", MessageBox::YesNo), MessageBox::AnswerYes);
    std::vector<std::string> asked;
    MessageBox::SetAnswerer([&](const MessageBox::Request& r) {
        asked.push_back(r.caption + ":" + r.text);
        return MessageBox::AnswerOk;
    });
    MessageBox::Show("text", "cap", MessageBox::Ok);
    EXPECT_EQ(asked, std::vector<std::string>{"cap:text"});
    // Removes both test answers so later Show calls open real boxes again.
    MessageBox::ClearTestAnswers();
}

}  // namespace
}  // namespace tivoran::platform
