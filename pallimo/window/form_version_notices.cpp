// TForm1's side of the new-version notices: the Yes / No / Cancel box and the registry write.
// Both are called from the worker thread; the box is shown on the main thread.
#include "pallimo/window/pallimo_form.h"
#include "platform/qt/message_box.h"

namespace tivoran {

BoxAnswer TForm1::AskYesNoCancel(const std::string& text, const std::string& caption) {
    using platform::MessageBox;
    switch (MessageBox::Show(text, caption, MessageBox::YesNoCancel)) {
        case MessageBox::AnswerYes:
            return BoxAnswer::Yes;
        case MessageBox::AnswerCancel:
            return BoxAnswer::Cancel;
        default:
            return BoxAnswer::No;
    }
}

void TForm1::WriteRegString(const std::string& name, const std::string& value) {
    env_.registry.write(name, value);
}

}  // namespace tivoran
