/*
 * Answers a message box in one of three ways, checked in this order: a one-shot answer from
 * SetNextAnswer, then an answerer function from SetAnswerer, and only then a real QMessageBox. The
 * real box is built and run by ShowOnMainThread, which is reached through RunOnMainThreadAndWait
 * so that a worker thread can also ask. When no QApplication exists, or the step does not run, the
 * caller gets SafeAnswer instead.
 */
#include "platform/qt/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <mutex>
#include <optional>

#include "platform/thread.h"

namespace tivoran::platform {

namespace {
// Guards both test answers below; Show only copies them while holding it.
std::mutex g_lock;
std::optional<MessageBox::Answer> g_next;
std::function<MessageBox::Answer(const MessageBox::Request&)> g_answerer;

// Reached only through Show's main-thread step. Builds the box from the request and maps the
// pressed standard button back to an Answer.
MessageBox::Answer ShowOnMainThread(const MessageBox::Request& r) {
    QMessageBox box(QMessageBox::Information, QString::fromStdString(r.caption),
                    QString::fromStdString(r.text));
    switch (r.buttons) {
        case MessageBox::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageBox::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MessageBox::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    box.setWindowModality(Qt::ApplicationModal);
    // exec runs its own event loop until the box closes, then returns the pressed standard button.
    switch (box.exec()) {
        case QMessageBox::Yes:
            return MessageBox::AnswerYes;
        case QMessageBox::No:
            return MessageBox::AnswerNo;
        case QMessageBox::Cancel:
            return MessageBox::AnswerCancel;
        case QMessageBox::Ok:
            return MessageBox::AnswerOk;
        default:
            return MessageBox::SafeAnswer(r.buttons);  // closed with Esc or the close box
    }
}
}  // namespace

MessageBox::Answer MessageBox::Show(const std::string& text, const std::string& caption,
                                    Buttons buttons) {
    const Request request{text, caption, buttons};
    std::function<Answer(const Request&)> answerer;
    {
        std::lock_guard l(g_lock);
        // A one-shot answer wins over the answerer and is consumed, so the box after it goes on to
        // the answerer or to a real box.
        if (g_next) {
            const Answer a = *g_next;
            g_next.reset();
            return a;
        }
        // The answerer is copied and then called outside the lock, so it may itself call
        // SetNextAnswer or SetAnswerer without blocking on the non-recursive g_lock.
        answerer = g_answerer;
    }
    if (answerer) return answerer(request);
    // This stays the answer whenever the lambda does not run. For example, a YesNo box gets No
    // when there is no application.
    Answer answer = MessageBox::SafeAnswer(buttons);
    if (!QApplication::instance()) return answer;
    RunOnMainThreadAndWait([&] { answer = ShowOnMainThread(request); });
    return answer;
}

// The choice that changes nothing for each set of buttons. The trailing return covers a Buttons
// value outside the enum.
MessageBox::Answer MessageBox::SafeAnswer(Buttons buttons) {
    switch (buttons) {
        case Ok:
            return AnswerOk;
        case YesNo:
            return AnswerNo;
        case YesNoCancel:
            return AnswerCancel;
    }
    return AnswerNo;
}

void MessageBox::SetNextAnswer(Answer answer) {
    std::lock_guard l(g_lock);
    g_next = answer;
}

void MessageBox::SetAnswerer(std::function<Answer(const Request&)> answerer) {
    std::lock_guard l(g_lock);
    g_answerer = std::move(answerer);
}

void MessageBox::ClearTestAnswers() {
    std::lock_guard l(g_lock);
    g_next.reset();
    g_answerer = nullptr;
}

}  // namespace tivoran::platform
