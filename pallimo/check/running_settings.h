// pallimo's running settings: the values of "K-PALLIMO" as LoadSettings keeps them in memory
// and the values derived from them. Loaded once at start on the main thread, changed only by the
// options dialog; the worker reads them (the texts under one lock, see Texts()).
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>

namespace tivoran {

// The five sister programs with SisterFeedOptions, by SisterIndex.
enum SisterIndex {
    kBrisolde = 1,
    kQuastrel = 2,
    kFerrowind = 3,
    kCarvelle = 4,
    kDembrey = 5,
    kRezivoruvo = 7
};

struct RunningSettings {
    // Flags and numbers are atomics: the worker reads them while the options dialog may
    // change them on the main thread.
    using Flag = std::atomic<bool>;
    using Number = std::atomic<int>;
    Flag win{false}, dkg{false}, msg{false}, snd{false}, mod{false};
    Number in1{0}, in2{0}, tm1{0}, tm2{0}, tm3{0}, tm4{0}, kid{0};
    Flag ldf{false}, lpx{false};
    Flag csv{false}, shp{false}, dhp{false}, chp{false}, cvl{false}, fwm{false}, bv4{false},
        qk4{false}, dmj{false}, hlp{false};
    // SisterFeedOptions by SisterIndex (index 0 unused), digit 0 to 3.
    std::array<std::array<Flag, 4>, 6> feed{};

    // Derived schedule values.
    Number normalMinutes{0}, specificMinutes{0};
    Number windowStart{0}, windowEnd{0};
    Flag windowWraps{false};

    // Texts that the worker reads while the options dialog may change them.
    std::string wav() const {
        std::lock_guard l(textLock_);
        return wav_;
    }
    std::string lpa() const {
        std::lock_guard l(textLock_);
        return lpa_;
    }
    std::string lpp() const {
        std::lock_guard l(textLock_);
        return lpp_;
    }
    void setWav(std::string v) {
        std::lock_guard l(textLock_);
        wav_ = std::move(v);
    }
    void setLpa(std::string v) {
        std::lock_guard l(textLock_);
        lpa_ = std::move(v);
    }
    void setLpp(std::string v) {
        std::lock_guard l(textLock_);
        lpp_ = std::move(v);
    }

    // The three texts as one whole: a proxy host and port read together always belong together.
    struct TextValues {
        std::string wav, lpa, lpp;
    };
    TextValues Texts() const {
        std::lock_guard l(textLock_);
        return {wav_, lpa_, lpp_};
    }
    struct TextRefs {
        std::string &wav, &lpa, &lpp;
    };
    // Runs `edit` on the texts with the lock held, so a reader sees them before or after the
    // whole edit and never in between (the options change host and port in one edit).
    template <class Edit>
    void EditTexts(Edit&& edit) {
        std::lock_guard l(textLock_);
        TextRefs refs{wav_, lpa_, lpp_};
        edit(refs);
    }

  private:
    mutable std::mutex textLock_;
    std::string wav_, lpa_, lpp_;
};

}  // namespace tivoran
