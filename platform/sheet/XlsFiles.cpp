// Legacy .xls workbooks, read (values only) with FreeXL.
#include <freexl.h>

#include "platform/sheet/Store.h"

namespace sheet::detail {

Result<std::shared_ptr<BookData>> ReadXls(const std::filesystem::path& path) {
    const void* handle = nullptr;
    const std::string notBook = "The file " + path.string() + " is not a workbook.";
    if (freexl_open(path.c_str(), &handle) != FREEXL_OK) {
        freexl_close(handle);
        return Status::Fail(notBook);
    }
    struct Closer { const void* h; ~Closer() { freexl_close(h); } } closer{handle};
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return Status::Fail(notBook);
    auto book = std::make_shared<BookData>();
    for (unsigned short i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, i, &name) != FREEXL_OK || freexl_select_active_worksheet(handle, i) != FREEXL_OK)
            return Status::Fail(notBook);
        auto sd = std::make_shared<SheetData>();
        sd->name = name ? name : "Sheet" + std::to_string(i + 1);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) return Status::Fail(notBook);
        for (unsigned int r = 0; r < rows && r < unsigned(kMaxRows); ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) continue;
                const int32_t row = int32_t(r) + 1, col = int32_t(c) + 1;
                switch (cell.type) {
                case FREEXL_CELL_INT: sd->Store(row, col, Variant(double(cell.value.int_value))); break;
                case FREEXL_CELL_DOUBLE: sd->Store(row, col, Variant(cell.value.double_value)); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (cell.value.text_value && *cell.value.text_value)
                        sd->Store(row, col, Variant(std::string(cell.value.text_value)));
                    break;
                default: break;
                }
            }
        book->sheets.push_back(sd);
    }
    return book;
}

}  // namespace sheet::detail
