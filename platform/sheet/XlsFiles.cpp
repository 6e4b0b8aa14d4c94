// Legacy .xls workbooks, read (values only) with FreeXL. FreeXL reads past its buffers on some
// damaged files, so it runs in a child process that hands the cells back through a socket; a
// child that dies or reports nothing whole makes the file "not a workbook", never a crash here.
#include <fcntl.h>
#include <freexl.h>
#include <iconv.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/sheet/Store.h"

extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));

namespace {

// Set in the reading child only.
bool inReadingChild = false;

}  // namespace

// In a sanitizer build the sanitizer sees some of the library's faults before they crash: in the
// reading child such a fault ends the child at once, with no report to write (the parent only
// learns that the file is not a workbook). Elsewhere the report goes on as usual.
extern "C" void __asan_on_error() {
    if (inReadingChild) ::_exit(1);
}

namespace sheet::detail {

namespace {

// The child's messages: 'S' name (a sheet starts), 'N' row col double, 'T' row col text,
// 'E' (the book is complete), 'D' (the child is done with the file, whole or not). Numbers are in
// the machine's own byte order.
class Writer {
public:
    explicit Writer(int fd) : fd_(fd) {}
    ~Writer() { Flush(); }
    void Tag(char tag) { buffer_ += tag; }
    template <class T>
    void Put(T value) {
        buffer_.append(reinterpret_cast<const char*>(&value), sizeof value);
        // The parent stopped listening: nothing more to do.
        if (buffer_.size() > (1 << 16) && !Flush()) ::_exit(1);
    }
    void Text(const char* text) {
        const uint32_t size = uint32_t(std::strlen(text));
        Put(size);
        buffer_.append(text, size);
    }
    bool Flush() {
        for (size_t done = 0; done < buffer_.size();) {
            const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n <= 0) return false;
            done += size_t(n);
        }
        buffer_.clear();
        return true;
    }

private:
    int fd_;
    std::string buffer_;
};

void ReadSheets(const void* handle, unsigned int sheets, Writer& out) {
    for (unsigned short i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, i, &name) != FREEXL_OK || freexl_select_active_worksheet(handle, i) != FREEXL_OK)
            return;
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) return;
        out.Tag('S');
        out.Text(name ? name : ("Sheet" + std::to_string(i + 1)).c_str());
        for (unsigned int r = 0; r < rows && r < unsigned(kMaxRows); ++r)
            for (unsigned short c = 0; c < cols && c < kMaxColumns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) continue;
                const int32_t row = int32_t(r) + 1, col = int32_t(c) + 1;
                switch (cell.type) {
                case FREEXL_CELL_INT:
                case FREEXL_CELL_DOUBLE:
                    out.Tag('N');
                    out.Put(row);
                    out.Put(col);
                    out.Put(cell.type == FREEXL_CELL_INT ? double(cell.value.int_value) : cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (cell.value.text_value && *cell.value.text_value) {
                        out.Tag('T');
                        out.Put(row);
                        out.Put(col);
                        out.Text(cell.value.text_value);
                    }
                    break;
                default: break;
                }
            }
    }
    out.Tag('E');
}

// Reads one file in the child and ends its messages with 'D'.
void ReadInChild(const std::filesystem::path& path, int fd) {
    Writer out(fd);
    const void* handle = nullptr;
    if (freexl_open(path.c_str(), &handle) == FREEXL_OK) {
        unsigned int sheets = 0;
        if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) == FREEXL_OK && sheets > 0)
            ReadSheets(handle, sheets, out);
    }
    if (handle) freexl_close(handle);
    out.Tag('D');
    out.Flush();
}

// Reads what the child sent; false when it stops short of the end mark.
class Reader {
public:
    explicit Reader(int fd) : fd_(fd) {}
    bool Get(void* data, size_t size) {
        auto* to = static_cast<char*>(data);
        while (size) {
            if (pos_ == end_ && !Fill()) return false;
            const size_t n = std::min(size, end_ - pos_);
            std::memcpy(to, buffer_ + pos_, n);
            pos_ += n;
            to += n;
            size -= n;
        }
        return true;
    }
    template <class T>
    bool Get(T& value) { return Get(&value, sizeof value); }
    bool Text(std::string& text) {
        uint32_t size = 0;
        if (!Get(size)) return false;
        text.resize(size);
        return Get(text.data(), size);
    }

private:
    bool Fill() {
        ssize_t n;
        do n = ::read(fd_, buffer_, sizeof buffer_);
        while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        pos_ = 0;
        end_ = size_t(n);
        return true;
    }
    int fd_;
    char buffer_[1 << 16];
    size_t pos_ = 0, end_ = 0;
};

enum class Reply { Book, NotBook, Broken };

// What the child sent about one file: a book when it was complete, not a book when the child was
// done without completing one, broken when the messages stop short or make no sense.
Reply ReadFromChild(int fd, BookData& book) {
    Reader in(fd);
    std::string text;
    bool complete = false;
    for (char tag; in.Get(tag);) {
        if (tag == 'D') return complete && !book.sheets.empty() ? Reply::Book : Reply::NotBook;
        if (tag == 'E') {
            complete = true;
            continue;
        }
        if (tag == 'S') {
            if (!in.Text(text)) return Reply::Broken;
            book.sheets.push_back(std::make_shared<SheetData>());
            book.sheets.back()->name = text;
            continue;
        }
        int32_t row = 0, col = 0;
        if (book.sheets.empty() || !in.Get(row) || !in.Get(col)) return Reply::Broken;
        if (tag == 'N') {
            double number = 0;
            if (!in.Get(number)) return Reply::Broken;
            book.sheets.back()->Store(row, col, Variant(number));
        } else if (tag == 'T') {
            if (!in.Text(text)) return Reply::Broken;
            book.sheets.back()->Store(row, col, Variant(text));
        } else {
            return Reply::Broken;
        }
    }
    return Reply::Broken;
}

// A fault of the library ends only the child, quietly, whatever handlers the parent set.
void PrepareChild() {
    inReadingChild = true;
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
    for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) std::signal(signal, SIG_DFL);
    std::signal(SIGPIPE, SIG_IGN);
    if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, STDERR_FILENO);
}

// A child that reads the files named on its socket one after another: a path as its length and
// its bytes in, the file's messages out. It ends when the parent closes the socket.
[[noreturn]] void ServeFiles(int fd) {
    for (;;) {
        uint32_t size = 0;
        std::string path;
        if (::recv(fd, &size, sizeof size, MSG_WAITALL) != ssize_t(sizeof size)) ::_exit(0);
        path.resize(size);
        if (size && ::recv(fd, path.data(), size, MSG_WAITALL) != ssize_t(size)) ::_exit(0);
        ReadInChild(path, fd);
    }
}

struct KeptReader {
    pid_t pid = -1;
    int fd = -1;
};

bool keepReader = false;

KeptReader& Kept() {
    static KeptReader reader;
    return reader;
}

void Stop(KeptReader& reader) {
    if (reader.pid < 0) return;
    ::close(reader.fd);
    ::kill(reader.pid, SIGKILL);
    while (::waitpid(reader.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    reader = {};
}

bool Start(KeptReader& reader) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        PrepareChild();
        ServeFiles(fds[1]);
    }
    ::close(fds[1]);
    reader = {pid, fds[0]};
    return true;
}

// The kept reader's answer about one file; a reader that fails to answer is stopped, and the
// next file starts a new one.
Reply AskKeptReader(const std::filesystem::path& path, BookData& book) {
    KeptReader& reader = Kept();
    if (reader.pid < 0 && !Start(reader)) return Reply::Broken;
    const std::string name = path.string();
    const uint32_t size = uint32_t(name.size());
    std::string request(reinterpret_cast<const char*>(&size), sizeof size);
    request += name;
    Reply reply = Reply::Broken;
    if (::send(reader.fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size()))
        reply = ReadFromChild(reader.fd, book);
    if (reply == Reply::Broken) Stop(reader);
    return reply;
}

// One child for this file alone.
Reply AskOwnChild(const std::filesystem::path& path, BookData& book) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return Reply::Broken;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return Reply::Broken;
    }
    if (pid == 0) {
        ::close(fds[0]);
        PrepareChild();
        ReadInChild(path, fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    Reply reply = ReadFromChild(fds[0], book);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) reply = Reply::Broken;
    return reply;
}

}  // namespace

Result<std::shared_ptr<BookData>> ReadXls(const std::filesystem::path& path) {
    // FreeXL converts the workbook's UTF-16 texts through iconv, whose converter is a module loaded
    // on first use. Loaded once here, every reading child inherits it instead of loading it again.
    static const iconv_t utf16 = ::iconv_open("UTF-8", "UTF-16LE");
    (void)utf16;
    auto book = std::make_shared<BookData>();
    const Reply reply = keepReader ? AskKeptReader(path, *book) : AskOwnChild(path, *book);
    if (reply != Reply::Book) return Status::Fail("The file " + path.string() + " is not a workbook.");
    return book;
}

}  // namespace sheet::detail

namespace sheet {

void KeepLegacyReader(bool keep) {
    detail::keepReader = keep;
    if (!keep) detail::Stop(detail::Kept());
}

}  // namespace sheet
