// Preloaded (LD_PRELOAD) into a GUI program by gui_weight_bench: at the first paint of the
// widget named by TIVORAN_PROBE_WIDGET, or of a scroll area's viewport of that name once the
// area has rows to scroll (the data are in), it writes the monotonic clock in nanoseconds to
// the file TIVORAN_PROBE_OUT and ends the process at once. The same probe in every program
// makes their start-up times comparable.
#include <fcntl.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

class PaintProbe : public QObject {
  public:
    PaintProbe(QString widget, std::string out)
        : widget_(std::move(widget)), out_(std::move(out)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint && Watched(watched)) {
            done_ = true;
            // After this paint has been drawn and flushed to the window.
            QTimer::singleShot(0, [this] { Report(); });
        }
        return false;
    }

  private:
    bool Watched(QObject* object) const {
        if (object->objectName() == widget_) return true;
        auto* area = qobject_cast<QAbstractScrollArea*>(object->parent());
        return area && area->objectName() == widget_ && area->viewport() == object &&
               area->verticalScrollBar()->maximum() > 0;
    }
    void Report() const {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::string text =
            std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + "\n";
        const int fd = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (::write(fd, text.data(), text.size()) < 0) std::perror("probe");
            ::close(fd);
        }
        ::_exit(0);
    }

    QString widget_;
    std::string out_;
    bool done_ = false;
};

void InstallProbe() {
    const char* widget = std::getenv("TIVORAN_PROBE_WIDGET");
    const char* out = std::getenv("TIVORAN_PROBE_OUT");
    if (!widget || !out) return;
    auto* probe = new PaintProbe(QString::fromUtf8(widget), out);
    probe->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
