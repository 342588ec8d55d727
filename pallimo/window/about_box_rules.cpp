#include "pallimo/window/about_box_rules.h"

#include <algorithm>

#include "pallimo/check/version_notice_texts.h"

namespace tivoran::window {

namespace {

constexpr int kFadeSteps = 128;  // alpha 2i + 1 on the way in, 2n on the way out

// One axis: centred on the reference span, then moved onto the desktop as far as it fits.
int Place(int size, int referenceStart, int referenceSize, int desktopStart, int desktopSize) {
    int start = referenceStart + (referenceSize - size) / 2;
    start = std::min(start, desktopStart + desktopSize - size);
    return std::max(start, desktopStart);
}

}  // namespace

std::string VersionNumberText(int versionCode) {
    return VersionText(versionCode);
}

std::string AboutNoticeLine(int year) {
    return std::string(kAboutNoticePrefix) + "-" + std::to_string(year);
}

AboutPoint AboutBoxPosition(bool fromOptions, int width, int height, const AboutRect& desktop,
                            const AboutRect& mainWindow) {
    const AboutRect& reference = fromOptions ? mainWindow : desktop;
    return {Place(width, reference.left, reference.width, desktop.left, desktop.width),
            Place(height, reference.top, reference.height, desktop.top, desktop.height)};
}

FadePlan FadePlanFor(bool fadeEnabled, int osLevel) {
    return {fadeEnabled && osLevel < 4, fadeEnabled};
}

int AboutFade::Show() {
    if (state_ != State::Hidden) return alpha_;
    if (plan_.fadeIn) {
        state_ = State::FadingIn;
        alpha_ = 0;
        next_ = 0;
    } else {
        state_ = State::Shown;
        alpha_ = 255;
    }
    return alpha_;
}

bool AboutFade::BeginClose() {
    if (state_ == State::FadingOut || state_ == State::Closed) return false;
    if (!plan_.fadeOut || state_ == State::Hidden) {
        state_ = State::Closed;
        return true;
    }
    // From the highest fade-out step that is not brighter than the dialog is now, so a fade-in
    // cut short never flashes up before it goes.
    state_ = State::FadingOut;
    next_ = std::min(kFadeSteps - 1, alpha_ / 2);
    return true;
}

std::optional<int> AboutFade::Step() {
    if (state_ == State::FadingIn) {
        alpha_ = 2 * next_ + 1;
        if (++next_ == kFadeSteps) state_ = State::Shown;
        return alpha_;
    }
    if (state_ == State::FadingOut) {
        alpha_ = 2 * next_;
        if (next_-- == 0) state_ = State::Closed;
        return alpha_;
    }
    return std::nullopt;
}

}  // namespace tivoran::window
