// What the version dialog decides, without widgets: its texts, where it comes up, and the steps
// of its fades.
#pragma once

#include <optional>
#include <string>

namespace tivoran::window {

// The number beside "Version": a VersionCode with a point before its last digit (51 -> "5.1",
// 100 -> "10.0", 5 -> ".5").
std::string VersionNumberText(int versionCode);

// The notice line: this fixed prefix, "-" and the current year ("... 2004-2031").
inline constexpr const char* kAboutNoticePrefix = "Copyright (C) QuillmossSoft 2004";
std::string AboutNoticeLine(int year);

struct AboutRect {
    int left = 0, top = 0, width = 0, height = 0;
};
struct AboutPoint {
    int x = 0, y = 0;
    bool operator==(const AboutPoint&) const = default;
};

// The dialog's top-left corner for its size: opened from the tray it comes up centred on the
// desktop, opened from the options dialog centred on the main window (which the options dialog
// is centred on too). Either way it is kept on the desktop, so OK can always be reached.
AboutPoint AboutBoxPosition(bool fromOptions, int width, int height, const AboutRect& desktop,
                            const AboutRect& mainWindow);

// The fades. Alpha runs from 0 (transparent) to 255 (opaque).
struct FadePlan {
    bool fadeIn = false;   // shown transparent, then 1, 3, 5 ... 255
    bool fadeOut = false;  // on OK 254, 252 ... 0 before the dialog closes
};
// FadeEnabled fades out; the fade-in only below OsLevel 4. Without FadeEnabled nothing fades.
FadePlan FadePlanFor(bool fadeEnabled, int osLevel);

// The dialog's life as steps of its fades. The window side applies each alpha, lets pending
// events run, and asks for the next step until none is left; it frees the dialog only once the
// state is Closed, so OK during the fade-in never frees it under a running step: the fade-in
// stops where it is and the fade-out goes down from there.
class AboutFade {
  public:
    enum class State { Hidden, FadingIn, Shown, FadingOut, Closed };

    explicit AboutFade(FadePlan plan) : plan_(plan) {}

    // The first tick of the dialog's timer: the alpha to show it with (0 before a fade-in,
    // 255 otherwise).
    int Show();
    // OK: true when this starts the close; false while the dialog is already closing.
    bool BeginClose();
    // The next alpha of the running fade, or nullopt when no fade runs. The fade-in ends in
    // Shown, the fade-out in Closed.
    std::optional<int> Step();

    State state() const { return state_; }
    int alpha() const { return alpha_; }
    bool running() const { return state_ == State::FadingIn || state_ == State::FadingOut; }

  private:
    FadePlan plan_;
    State state_ = State::Hidden;
    int alpha_ = 255;
    int next_ = 0;  // the step index the running fade sets next
};

}  // namespace tivoran::window
