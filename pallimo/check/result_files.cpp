// A ResultFile is never missing or half written: every change writes the "tmp_" twin beside
// where the file really lives (through symbolic links), flushes it to disk and renames it over
// the file in one step. A failure or a termination request at any point leaves the old file as
// it was and deletes the twin. The folders renamed into are flushed once after the renames of
// a step (FlushResultFileRenames), not after each one.
#include "pallimo/check/result_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "pallimo/check/check_host.h"
#include "pallimo/check/record_layout.h"
#include "pallimo/check/record_parser.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/text_helpers.h"
#include "platform/file_ops.h"
#include "platform/thread.h"
#include "platform/unique_fd.h"

namespace tivoran {
using platform::FileOp;
using platform::FileOps;

namespace {

constexpr int kIncompleteBulkDataNotice = 108;
constexpr char kLineEnd[] = "\r\n";

bool StopRequested(const platform::WorkerThread* thread) {
    return thread != nullptr && thread->Terminated();
}

std::string DataPath(const std::string& fileName) {
    return Shared().dataDir + fileName;
}

void ShowNotice(int kind) {
    if (CheckHost* host = Host()) host->ShowNotice(kind, 0);
}

// A FullResultFile is accepted only as records: every one all digits and record i holding
// draw i + 1. An error page or a cut or shuffled file would otherwise replace good draws.
// The draw field has four digits and so holds the draw number modulo 10000 (draw 10000 is
// "0000", as FormatFixed writes it); the sequence is compared the same way.
bool IsDrawSequence(std::string_view text, std::size_t records, std::size_t length) {
    constexpr std::size_t kDrawFieldModulus = 10000;
    auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); };
    for (std::size_t i = 0; i < records; ++i) {
        const char* record = text.data() + i * length;
        // Every byte looked at, without an early exit, so that the loop runs on whole words.
        unsigned notDigits = 0;
        for (std::size_t k = 0; k < length; ++k) notDigits |= digit(record[k]) > 9 ? 1u : 0u;
        if (notDigits != 0) return false;
        const std::size_t draw = digit(record[0]) * 1000 + digit(record[1]) * 100 +
                                 digit(record[2]) * 10 + digit(record[3]);
        if (draw != (i + 1) % kDrawFieldModulus) return false;
    }
    return true;
}

// Whether the text holds a CR or an LF (the fast search of the C library, twice).
bool HasLineBreak(std::string_view text) {
    return std::memchr(text.data(), '\r', text.size()) != nullptr ||
           std::memchr(text.data(), '\n', text.size()) != nullptr;
}

// The folders that ResultFiles were renamed into since they were last flushed, each as its
// "." entry: a path in the folder that names it.
std::mutex g_foldersLock;
std::set<std::string> g_foldersToFlush;

// Replaces the game's ResultFile where it really lives by a twin that `write` fills. A path
// that names neither a regular file nor a link to one is never replaced.
platform::ReplaceResult ReplaceResultFile(Game game, const platform::TwinWriter& write) {
    const std::string file = platform::ReplaceableFile(DataPath(ResultFileName(game)));
    if (file.empty()) return platform::ReplaceResult::NotWritten;
    platform::ReplaceOptions options;
    options.twinName = TwinFileName(game);
    options.keepMode = false;
    options.flushFolder = false;
    const platform::ReplaceResult result = FileOps::Replace(file, write, options);
    if (result == platform::ReplaceResult::Replaced) {
        std::lock_guard lock(g_foldersLock);
        g_foldersToFlush.insert(platform::PathBeside(file, "."));
    }
    return result;
}

// Writes records 0 to records - 1 of the text, each followed by CR LF, in blocks of whole
// stored records. False when it fails or `*stopped` is set by a termination request.
bool WriteRecords(const platform::WorkerThread* thread, int fd, std::string_view text,
                  std::size_t records, std::size_t length, bool* stopped) {
    const std::size_t stored = length + 2;
    const std::size_t blockRecords = std::max<std::size_t>(1, 64 * 1024 / stored);
    std::string block(blockRecords * stored, '\0');
    for (std::size_t i = 0; i < records;) {
        if (StopRequested(thread)) {
            *stopped = true;
            return false;
        }
        const std::size_t take = std::min(blockRecords, records - i);
        for (std::size_t k = 0; k < take; ++k, ++i) {
            std::memcpy(block.data() + k * stored, text.data() + i * length, length);
            std::memcpy(block.data() + k * stored + length, kLineEnd, 2);
        }
        if (!platform::WriteAllToFd(fd, block.data(), take * stored)) return false;
    }
    return true;
}

// The first `records` stored records of the ResultFile followed by the new record and CR LF.
// Only whole records are copied: a last record cut short or without its CR LF is dropped, so
// that the new record lands where its draw belongs. A file holding fewer whole records than
// that fails, as does anything but a regular file.
bool ReadWithRecord(const std::string& resultFile, std::size_t records, std::size_t storedLength,
                    const std::string& record, std::string& bytes) {
    if (FileOps::ShouldFail(FileOp::Copy, resultFile) ||
        FileOps::ShouldFail(FileOp::Read, resultFile))
        return false;
    platform::UniqueFd in(platform::OpenRegularFileForReading(resultFile));
    if (!in.ok()) return false;
    // Only the whole records are read, into a buffer that has room for the new one.
    const std::size_t whole = records * storedLength;
    bytes.reserve(whole + record.size() + 2);
    bytes.resize(whole);
    if (!platform::ReadExactlyFromFd(in.get(), bytes.data(), whole)) return false;
    bytes += record;
    bytes += kLineEnd;
    return true;
}

}  // namespace

int FullResultFileEntry(Game game, bool secondServer) {
    return 2 + 2 * Index(game) + (secondServer ? 1 : 0);
}

bool DownloadResultFile(const platform::WorkerThread* thread, Game game, bool secondServer,
                        const TextDownloader& download) {
    SharedState& shared = Shared();
    const auto length = static_cast<std::size_t>(RecordLength(game));
    const long long storedCount = shared.drawCount[Index(game)].load();
    const std::string url = shared.urlTable.Entry(FullResultFileEntry(game, secondServer));

    std::string text;
    try {
        text = download(url);
    } catch (...) {
        return false;
    }
    // Records may arrive with or without line breaks between them.
    if (HasLineBreak(text)) std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    if (text.empty()) return false;

    // A trailing part shorter than a record is ignored.
    const std::size_t records = text.size() / length;
    if (storedCount >= static_cast<long long>(records) && !shared.forceUpdate.load()) return false;
    if (records == 0) return false;  // ForceUpdate with not one record: nothing to write
    if (!IsDrawSequence(text, records, length)) return false;

    bool stopped = false;
    const auto write = [&](int fd) {
        return WriteRecords(thread, fd, text, records, length, &stopped);
    };
    platform::ReplaceResult result = platform::ReplaceResult::NotWritten;
    try {
        result = ReplaceResultFile(game, write);
    } catch (...) {
        result = platform::ReplaceResult::NotWritten;
    }
    if (result == platform::ReplaceResult::Replaced) return true;
    // A termination request keeps the old file: a partial twin would lose draws.
    if (!stopped) ShowNotice(kIncompleteBulkDataNotice);
    return false;
}

bool AppendResultRecord(Game game, const std::string& record, int* failureDetail) {
    // MiniLOTO's updater reports its failures one number higher.
    const int offset = game == Game::MiniLoto ? 1 : 0;
    const int writeFailure = 10 + offset;
    const int replaceFailure = 11 + offset;
    auto fail = [&](int detail) {
        if (failureDetail) *failureDetail = detail;
        return false;
    };

    // A record of another length would shift every later record of the file.
    if (record.size() != static_cast<std::size_t>(RecordLength(game))) return fail(writeFailure);
    const int drawCount = Shared().drawCount[Index(game)].load();
    platform::ReplaceResult result = platform::ReplaceResult::NotWritten;
    try {
        const std::string file = platform::ReplaceableFile(DataPath(ResultFileName(game)));
        std::string bytes;
        if (drawCount >= 0 && !file.empty() &&
            !FileOps::ShouldFail(FileOp::Copy, platform::PathBeside(file, TwinFileName(game))) &&
            ReadWithRecord(file, static_cast<std::size_t>(drawCount),
                           static_cast<std::size_t>(StoredRecordLength(game)), record, bytes)) {
            const auto write = [&](int fd) {
                return platform::WriteAllToFd(fd, bytes.data(), bytes.size());
            };
            result = ReplaceResultFile(game, write);
        }
    } catch (...) {
        result = platform::ReplaceResult::NotWritten;
    }
    if (result == platform::ReplaceResult::NotWritten) return fail(writeFailure);
    if (result == platform::ReplaceResult::NotRenamed) return fail(replaceFailure);
    ++Shared().drawCount[Index(game)];
    return true;
}

void FlushResultFileRenames() noexcept {
    std::set<std::string> folders;
    {
        std::lock_guard lock(g_foldersLock);
        folders.swap(g_foldersToFlush);
    }
    try {
        for (const std::string& folder : folders) FileOps::FlushFolderOf(folder);
    } catch (...) {
        // Out of memory for the path: the files are in place, only the renames may not last.
    }
}

void ReloadDrawTable(const platform::WorkerThread* thread, Game game) {
    SharedState& shared = Shared();
    const std::string path = DataPath(ResultFileName(game));
    if (FileOps::ShouldFail(FileOp::Read, path)) throw std::runtime_error("cannot read " + path);
    platform::UniqueFd in(platform::OpenRegularFileForReading(path));
    if (!in.ok()) throw std::runtime_error("cannot open " + path);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) throw std::runtime_error("cannot read " + path);

    // Only whole records count: a trailing partial record, or a last one without CR LF, not.
    const auto stored = static_cast<std::size_t>(StoredRecordLength(game));
    const auto count = static_cast<std::size_t>(st.st_size) / stored;
    const std::size_t fields = RecordFields(game).size();
    // Whole records in a buffer that stays in the processor's cache. It comes from the heap,
    // whose memory the process mostly holds already, where a worker's fresh stack would first
    // have to be mapped page by page.
    constexpr std::size_t kChunkBytes = 64 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kChunkBytes]);
    char* const chunk = buffer.get();
    const std::size_t chunkRecords = kChunkBytes / stored;
    std::int32_t* rows = shared.drawTables[Index(game)].Reshape(count, fields);

    // Rows that a termination request or a failed read leaves unread hold zeros of the game's
    // width, so that a reader never meets a row shorter than the layout.
    std::size_t done = 0;
    auto clearUnread = [&] { std::fill(rows, rows + (count - done) * fields, 0); };
    while (done < count && !StopRequested(thread)) {
        const std::size_t take = std::min(chunkRecords, count - done);
        if (!platform::ReadExactlyFromFd(in.get(), chunk, take * stored)) {
            clearUnread();
            throw std::runtime_error("cannot read " + path);
        }
        ParseStoredRecords(game, chunk, take, rows + (count - 1 - done) * fields);
        done += take;
    }
    clearUnread();
    // DrawCount says how many draws the table holds: only a table read whole changes it.
    if (done == count) shared.drawCount[Index(game)].store(static_cast<int>(count));
}

void TakeTableBusyWaiting(Game game, const SleepFunction& sleep) {
    TableBusyFlag& flag = Shared().tableBusy[Index(game)];
    while (!flag.TryTake()) {
        if (sleep)
            sleep(kTableBusyRetryMs);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kTableBusyRetryMs));
    }
}

bool TryTakeTableBusy(Game game) {
    return Shared().tableBusy[Index(game)].TryTake();
}

void ReleaseTableBusy(Game game) {
    Shared().tableBusy[Index(game)].Release();
}

}  // namespace tivoran
