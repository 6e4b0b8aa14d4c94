// Legacy .xls workbooks, read (values only) with FreeXL. FreeXL reads past its buffers on some
// damaged files, so it runs in a child process that hands the cells back through a pipe; a
// child that dies or reports nothing whole makes the file "not a workbook", never a crash here.
#include <fcntl.h>
#include <freexl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/sheet/Store.h"

extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));

namespace sheet::detail {

namespace {

// The child's messages: 'S' name (a sheet starts), 'N' row col double, 'T' row col text,
// 'E' (the book is complete). Numbers are in the machine's own byte order.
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

void ReadInChild(const std::filesystem::path& path, int fd) {
    const void* handle = nullptr;
    if (freexl_open(path.c_str(), &handle) != FREEXL_OK) return;
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) return;
    Writer out(fd);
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
    freexl_close(handle);
    out.Tag('E');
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

bool ReadFromChild(int fd, BookData& book) {
    Reader in(fd);
    std::string text;
    for (char tag; in.Get(tag);) {
        if (tag == 'E') return !book.sheets.empty();
        if (tag == 'S') {
            if (!in.Text(text)) return false;
            book.sheets.push_back(std::make_shared<SheetData>());
            book.sheets.back()->name = text;
            continue;
        }
        int32_t row = 0, col = 0;
        if (book.sheets.empty() || !in.Get(row) || !in.Get(col)) return false;
        if (tag == 'N') {
            double number = 0;
            if (!in.Get(number)) return false;
            book.sheets.back()->Store(row, col, Variant(number));
        } else if (tag == 'T') {
            if (!in.Text(text)) return false;
            book.sheets.back()->Store(row, col, Variant(text));
        } else {
            return false;
        }
    }
    return false;
}

}  // namespace

Result<std::shared_ptr<BookData>> ReadXls(const std::filesystem::path& path) {
    const Status notBook = Status::Fail("The file " + path.string() + " is not a workbook.");
    int fds[2];
    if (::pipe(fds) != 0) return notBook;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return notBook;
    }
    if (pid == 0) {
        // A fault of the library ends only this child, quietly, whatever handlers the parent set.
        ::close(fds[0]);
        if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
        for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) std::signal(signal, SIG_DFL);
        std::signal(SIGPIPE, SIG_IGN);
        if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, STDERR_FILENO);
        ReadInChild(path, fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    auto book = std::make_shared<BookData>();
    const bool whole = ReadFromChild(fds[0], *book);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!whole || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return notBook;
    return book;
}

}  // namespace sheet::detail
