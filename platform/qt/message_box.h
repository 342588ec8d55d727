// Message boxes of the programs: information icon, caption given by the caller, Japanese
// standard buttons (はい/いいえ/キャンセル with qtbase_ja loaded). Callable from a worker thread:
// the box is shown on the main thread and the caller waits for the answer. Tests answer
// through SetNextAnswer / SetAnswerer and read what was asked.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace tivoran::platform {

class MessageBox {
  public:
    enum Buttons { Ok, YesNo, YesNoCancel };
    enum Answer { AnswerOk, AnswerYes, AnswerNo, AnswerCancel };

    struct Request {
        std::string text, caption;  // UTF-8
        Buttons buttons;
    };

    // Shows the box modal to the application and returns the button pressed. Once the main loop
    // has ended the box is skipped and the answer is No (Ok for an OK box, Cancel for three).
    static Answer Show(const std::string& text, const std::string& caption, Buttons buttons);

    // The answer that changes nothing: OK, No, Cancel.
    static Answer SafeAnswer(Buttons buttons);

    // Test seams, called by test code only: SetNextAnswer answers the next box only;
    // SetAnswerer answers every box until it is cleared. Either way no box is shown.
    static void SetNextAnswer(Answer answer);
    static void SetAnswerer(std::function<Answer(const Request&)> answerer);
    static void ClearTestAnswers();
};

}  // namespace tivoran::platform
