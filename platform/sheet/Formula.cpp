/*
 * Turns the text of a formula, with references in R1C1 notation, into a tree of constants,
 * references and calls, and computes such a tree for a place on a sheet. ParseFormula yields the
 * tree, which keeps relative references as offsets; Evaluate supplies the formula's own cell, from
 * which they are resolved. Intermediate results are single values, blocks or areas of cells still
 * to be read, and the final ones go into the sheet through Store. Unreadable text gives no tree,
 * whereas a failed computation becomes an error value in the cell.
 */
#include "platform/sheet/Formula.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

namespace sheet::detail {

namespace {

// One half of a reference. R5 is absolute with n 5, R[-2] is relative with n -2, and a bare R is
// relative with n 0. With present false the reference spans that whole direction.
struct RefPart {
    bool present = false;
    bool relative = false;
    int32_t n = 0;
};

// Both corners are filled in even for a single cell, where the second repeats the first.
struct Ref {
    RefPart r1, c1, r2, c2;
};

}  // namespace

// The type decides which fields count: number for Number, text for Text and Call, ref for
// Reference, args for Call. Children are shared and constant, so a finished tree can be evaluated
// repeatedly.
struct Node {
    enum class Type { Number, Text, Reference, Call } type = Type::Number;
    double number = 0;
    std::string text;  // text constant or function name
    Ref ref;
    std::vector<std::shared_ptr<const Node>> args;
};

namespace {

// A recursive descent parser. Null stands for unreadable text and is passed straight up; the
// position is not restored on the way. The text is held by reference and must outlive the parser.
class Parser {
public:
    explicit Parser(const std::string& s) : s_(s) {}

    std::shared_ptr<const Node> Parse() {
        if (s_.empty() || s_[0] != '=') return nullptr;
        pos_ = 1;
        auto node = Expression();
        Blanks();
        // The whole text must be used up. There are no infix operators: "=1+2" yields the number
        // 1, stops at the plus and is refused here.
        if (!node || pos_ != s_.size()) return nullptr;
        return node;
    }

private:
    void Blanks() {
        while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    }
    bool Eat(char ch) {
        // Blanks are skipped even when the character then does not match, which is harmless
        // because they carry no meaning between tokens.
        Blanks();
        if (pos_ < s_.size() && s_[pos_] == ch) {
            ++pos_;
            return true;
        }
        return false;
    }

    std::shared_ptr<const Node> Expression() {
        Blanks();
        if (pos_ >= s_.size()) return nullptr;
        const char ch = s_[pos_];
        auto node = std::make_shared<Node>();
        if (ch == '"') {
            ++pos_;
            node->type = Node::Type::Text;
            while (pos_ < s_.size()) {
                if (s_[pos_] == '"') {
                    // A doubled quote stands for one quote inside the text, so "a""b" gives a"b.
                    // It has to be recognised before a single quote is taken as the end.
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '"') {
                        node->text += '"';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    return node;
                }
                node->text += s_[pos_++];
            }
            // The text ran out before the closing quote.
            return nullptr;
        }
        if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '+') {
            // Starts behind the first character, which lets a leading sign through. Further on a
            // sign belongs to the number only straight after an E, as in -1.5E-3.
            size_t end = pos_ + 1;
            while (end < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[end])) || s_[end] == '.' ||
                                       s_[end] == 'E' || s_[end] == 'e' ||
                                       ((s_[end] == '-' || s_[end] == '+') && (s_[end - 1] == 'E' || s_[end - 1] == 'e'))))
                ++end;
            double value = 0;
            // The scan above merely finds where the number ends and would also gather 1.2.3;
            // ParseCellNumber decides whether it is a number.
            if (!ParseCellNumber(s_.substr(pos_, end - pos_), value)) return nullptr;
            node->number = value;
            pos_ = end;
            return node;
        }
        if (!std::isalpha(static_cast<unsigned char>(ch))) return nullptr;
        size_t end = pos_;
        while (end < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[end])) || s_[end] == '.')) ++end;
        // Looks ahead for a parenthesis without moving pos_, because a word that is no function is
        // read again from its start as a reference.
        size_t after = end;
        while (after < s_.size() && s_[after] == ' ') ++after;
        if (after < s_.size() && s_[after] == '(') {
            node->type = Node::Type::Call;
            // Names are stored in upper case, the form that Call compares with. An unknown name is
            // still accepted here and gives a name error when evaluated.
            for (size_t i = pos_; i < end; ++i) node->text += char(std::toupper(static_cast<unsigned char>(s_[i])));
            pos_ = after + 1;
            if (Eat(')')) return node;
            // A comma must be followed by another argument, so "MAX(1,)" is refused.
            do {
                auto arg = Expression();
                if (!arg) return nullptr;
                node->args.push_back(arg);
            } while (Eat(','));
            return Eat(')') ? node : nullptr;
        }
        node->type = Node::Type::Reference;
        if (!Reference(node->ref.r1, node->ref.c1)) return nullptr;
        if (Eat(':')) {
            Blanks();
            if (!Reference(node->ref.r2, node->ref.c2)) return nullptr;
        } else {
            node->ref.r2 = node->ref.r1;
            node->ref.c2 = node->ref.c1;
        }
        // Both corners must have the same shape, so "R1:C2" is refused. Resolve depends on this,
        // as it looks at the first corner alone to see which halves are given.
        if (node->ref.r1.present != node->ref.r2.present || node->ref.c1.present != node->ref.c2.present) return nullptr;
        return node;
    }

    bool Part(char letter, RefPart& part) {
        // A missing letter is no error: the part stays absent and true is returned. False is kept
        // for a part that starts properly but is malformed.
        if (pos_ >= s_.size() || std::toupper(static_cast<unsigned char>(s_[pos_])) != letter) return true;
        ++pos_;
        part.present = true;
        part.relative = true;
        part.n = 0;
        if (pos_ < s_.size() && s_[pos_] == '[') {
            const size_t close = s_.find(']', pos_);
            if (close == std::string::npos) return false;
            double offset = 0;
            // Offsets must be whole, so R[1.5] is refused.
            if (!ParseCellNumber(s_.substr(pos_ + 1, close - pos_ - 1), offset) || offset != std::floor(offset)) return false;
            part.n = int32_t(offset);
            pos_ = close + 1;
        } else if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
            size_t end = pos_;
            while (end < s_.size() && std::isdigit(static_cast<unsigned char>(s_[end]))) ++end;
            // Seven digits at most keep std::stoi within the range of int. Whether the row or
            // column exists on the sheet is tested in Resolve.
            if (end - pos_ > 7) return false;
            part.relative = false;
            part.n = std::stoi(s_.substr(pos_, end - pos_));
            pos_ = end;
        }
        return true;
    }

    bool Reference(RefPart& row, RefPart& col) {
        if (!Part('R', row) || !Part('C', col)) return false;
        // R1 alone names a whole row and C1 a whole column; with neither half the word is no
        // reference.
        return row.present || col.present;
    }

    const std::string& s_;
    size_t pos_ = 0;
};

// A computed value: one value, a block of values, or a block of cells of the sheet.
struct Val {
    // A Cells value holds just its area, and the cells are read where they are needed. Functions
    // can thus limit a whole column to its used part.
    enum class Type { Scalar, Matrix, Cells } type = Type::Scalar;
    Variant scalar;
    int32_t rows = 0, cols = 0;
    std::vector<Variant> items;  // Matrix, row by row
    Area area;                   // Cells
};

Val Scalar(Variant v) {
    Val out;
    out.scalar = std::move(v);
    return out;
}

Val Error(CellError e) { return Scalar(Variant(e)); }

// Seen from row 5, column 3, R[-1]C gives row 4, column 3. An area that leaves the sheet gives
// nothing, which Eval turns into a reference error.
std::optional<Area> Resolve(const Ref& ref, int32_t baseRow, int32_t baseCol) {
    auto one = [](const RefPart& p, int32_t base) { return p.relative ? base + p.n : p.n; };
    Area a;
    if (ref.r1.present) {
        a.row1 = one(ref.r1, baseRow);
        a.row2 = one(ref.r2, baseRow);
    } else {
        a.row1 = 1;
        a.row2 = kMaxRows;
    }
    if (ref.c1.present) {
        a.col1 = one(ref.c1, baseCol);
        a.col2 = one(ref.c2, baseCol);
    } else {
        a.col1 = 1;
        a.col2 = kMaxColumns;
    }
    // Corners can come in either order, and a relative one can move past a fixed one: R5:R[0] seen
    // from row 2 gives 5 and 2. After the swap the limits need testing on one side of each
    // direction only.
    if (a.row1 > a.row2) std::swap(a.row1, a.row2);
    if (a.col1 > a.col2) std::swap(a.col1, a.col2);
    if (a.row1 < 1 || a.col1 < 1 || a.row2 > kMaxRows || a.col2 > kMaxColumns) return std::nullopt;
    return a;
}

class Evaluator {
public:
    Evaluator(SheetData& sheet, int32_t row, int32_t col) : sheet_(sheet), row_(row), col_(col) {}

    Val Eval(const Node& node) {
        switch (node.type) {
        case Node::Type::Number: return Scalar(Variant(node.number));
        case Node::Type::Text: return Scalar(Variant(node.text));
        case Node::Type::Reference: {
            auto area = Resolve(node.ref, row_, col_);
            if (!area) return Error(CellError::Ref);
            Val v;
            v.type = Val::Type::Cells;
            v.area = *area;
            return v;
        }
        case Node::Type::Call: return Call(node);
        }
        return Error(CellError::Value);
    }

    // The value of a result for one cell (a block gives its first value).
    Variant First(const Val& v) {
        switch (v.type) {
        case Val::Type::Scalar: return v.scalar;
        case Val::Type::Matrix: return v.items.empty() ? Variant(CellError::Value) : v.items[0];
        case Val::Type::Cells: {
            // A block of cells gives its top left cell. A reference to an empty cell counts as 0,
            // so it does not leave the result empty.
            Variant x = sheet_.Get(v.area.row1, v.area.col1);
            return x.IsEmpty() ? Variant(0.0) : x;
        }
        }
        return {};
    }

    // Offsets r and c count from 0 inside the array formula's block.
    Variant Element(const Val& v, int32_t r, int32_t c) {
        if (v.type == Val::Type::Scalar) return v.scalar;
        const int32_t rows = v.type == Val::Type::Matrix ? v.rows : int32_t(v.area.Rows());
        const int32_t cols = v.type == Val::Type::Matrix ? v.cols : int32_t(v.area.Columns());
        // A single row or column is repeated across the block: a 1 by 3 result fills both rows of
        // a 2 by 3 block. Other shapes are not stretched, so the third row of a 3 by 2 block over
        // a 2 by 2 result gets #N/A.
        if (rows == 1) r = 0;
        if (cols == 1) c = 0;
        if (r >= rows || c >= cols) return CellError::NA;
        if (v.type == Val::Type::Matrix) return v.items[size_t(r) * size_t(cols) + size_t(c)];
        Variant x = sheet_.Get(v.area.row1 + r, v.area.col1 + c);
        return x.IsEmpty() ? Variant(0.0) : x;
    }

private:
    // Calls fn for every number of the arguments; texts and empty cells of ranges are passed
    // over. Returns the first error value met.
    template <class F>
    std::optional<CellError> Numbers(const Node& call, F&& fn) {
        for (const auto& argNode : call.args) {
            Val arg = Eval(*argNode);
            if (arg.type == Val::Type::Scalar) {
                // Direct values are treated more strictly than cells: the text "3" counts as 3,
                // and text that is no number makes the whole call fail.
                const Variant& x = arg.scalar;
                if (x.IsError()) return x.Error();
                if (x.IsNumber()) fn(x.Number());
                else if (x.IsText()) {
                    double n = 0;
                    if (!ParseCellNumber(x.Text(), n)) return CellError::Value;
                    fn(n);
                }
            } else if (arg.type == Val::Type::Matrix) {
                for (const auto& x : arg.items) {
                    if (x.IsError()) return x.Error();
                    if (x.IsNumber()) fn(x.Number());
                }
            } else {
                const Area& a = arg.area;
                // The loops stop at the last stored column and at each column's last used row, so
                // a whole-column reference does not walk down the entire sheet.
                for (int32_t c = a.col1; c <= a.col2 && c <= int32_t(sheet_.columns.size()); ++c) {
                    const int32_t last = std::min(a.row2, sheet_.LastRowOf(c));
                    for (int32_t r = a.row1; r <= last; ++r) {
                        const Kind k = sheet_.KindAt(r, c);
                        if (k == Kind::Text) continue;
                        // An empty cell is passed over just when no formula is keyed to it;
                        // otherwise Get is asked for its value. The test for an empty map saves
                        // building and looking up a key per cell.
                        if (k == Kind::Empty && (sheet_.formulas.empty() || !sheet_.formulas.count(SheetData::Key(r, c))))
                            continue;
                        const Variant x = sheet_.Get(r, c);
                        if (x.IsError()) return x.Error();
                        if (x.IsNumber()) fn(x.Number());
                    }
                }
            }
        }
        return std::nullopt;
    }

    // A numeric block from an argument; nothing (and #VALUE!) when a value is not a number.
    bool Matrix(const Val& v, int32_t& rows, int32_t& cols, std::vector<double>& out, CellError& err) {
        if (v.type == Val::Type::Scalar) {
            rows = cols = 1;
            if (!v.scalar.IsNumber()) { err = v.scalar.IsError() ? v.scalar.Error() : CellError::Value; return false; }
            out = {v.scalar.Number()};
            return true;
        }
        rows = v.type == Val::Type::Matrix ? v.rows : int32_t(v.area.Rows());
        cols = v.type == Val::Type::Matrix ? v.cols : int32_t(v.area.Columns());
        // The limit is tested before memory is taken, and in 64 bits because the product for a
        // whole sheet would overflow 32.
        if (int64_t(rows) * cols > 1000000) { err = CellError::Value; return false; }
        out.assign(size_t(rows) * size_t(cols), 0.0);
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < cols; ++c) {
                Variant x = v.type == Val::Type::Matrix ? v.items[size_t(r) * size_t(cols) + size_t(c)]
                                                        : sheet_.Get(v.area.row1 + r, v.area.col1 + c);
                // Empty cells are not turned into 0 here as they are in Element; one cell without
                // a number fails the whole block.
                if (!x.IsNumber()) { err = x.IsError() ? x.Error() : CellError::Value; return false; }
                out[size_t(r) * size_t(cols) + size_t(c)] = x.Number();
            }
        return true;
    }

    // The values must come row by row and number rows times cols, since Element computes its index
    // from cols without a further test.
    static Val MakeMatrix(int32_t rows, int32_t cols, const std::vector<double>& values) {
        Val v;
        v.type = Val::Type::Matrix;
        v.rows = rows;
        v.cols = cols;
        v.items.reserve(values.size());
        for (double x : values) v.items.emplace_back(x);
        return v;
    }

    Val Call(const Node& call) {
        const std::string& name = call.text;
        if (name == "MIN" || name == "MAX") {
            // The optional tells "no number yet" from a real 0, so that the first number is taken
            // whatever its sign. Without any number the result is 0.
            std::optional<double> best;
            const bool min = name == "MIN";
            if (auto e = Numbers(call, [&](double x) { if (!best || (min ? x < *best : x > *best)) best = x; }))
                return Error(*e);
            return Scalar(Variant(best.value_or(0.0)));
        }
        if (name == "AVERAGE" || name == "STDEV") {
            // Two passes over the values: the mean, then the squared deviations.
            std::vector<double> xs;
            if (auto e = Numbers(call, [&](double x) { xs.push_back(x); })) return Error(*e);
            // STDEV divides by the count less one and so needs two values. For 2, 4 and 6 the mean
            // is 4, the squares add up to 8, 8 / 2 is 4, and the result is 2.
            if (xs.empty() || (name == "STDEV" && xs.size() < 2)) return Error(CellError::Div0);
            double sum = 0;
            for (double x : xs) sum += x;
            const double mean = sum / double(xs.size());
            if (name == "AVERAGE") return Scalar(Variant(mean));
            double ss = 0;
            for (double x : xs) ss += (x - mean) * (x - mean);
            return Scalar(Variant(std::sqrt(ss / double(xs.size() - 1))));
        }
        if (name == "COUNTBLANK") {
            if (call.args.size() != 1) return Error(CellError::Value);
            Val arg = Eval(*call.args[0]);
            if (arg.type != Val::Type::Cells) return Error(CellError::Value);
            const Area& a = arg.area;
            // The filled cells are counted and taken from the size of the area, so the unused part
            // below and beside the data needs no visit. Ten cells with three filled give 7.
            int64_t filled = 0;
            for (int32_t c = a.col1; c <= a.col2 && c <= int32_t(sheet_.columns.size()); ++c) {
                const int32_t last = std::min(a.row2, sheet_.LastRowOf(c));
                for (int32_t r = a.row1; r <= last; ++r)
                    if (!sheet_.IsBlank(r, c)) {
                        const Variant x = sheet_.Get(r, c);
                        // A cell that holds an empty text counts as blank.
                        if (!(x.IsText() && x.Text().empty())) ++filled;
                    }
            }
            return Scalar(Variant(double(a.Rows() * a.Columns() - filled)));
        }
        if (name == "MMULT") {
            if (call.args.size() != 2) return Error(CellError::Value);
            int32_t ar, ac, br, bc;
            std::vector<double> a, b;
            CellError err = CellError::Value;
            // The second argument is not evaluated when the first one fails, so err belongs to the
            // first failure.
            if (!Matrix(Eval(*call.args[0]), ar, ac, a, err) || !Matrix(Eval(*call.args[1]), br, bc, b, err))
                return Error(err);
            // The columns of the first block must match the rows of the second: 2 by 3 times 3 by
            // 2 gives 2 by 2.
            if (ac != br) return Error(CellError::Value);
            std::vector<double> out(size_t(ar) * size_t(bc), 0.0);
            for (int32_t i = 0; i < ar; ++i)
                for (int32_t j = 0; j < bc; ++j) {
                    double s = 0;
                    for (int32_t k = 0; k < ac; ++k) s += a[size_t(i) * ac + k] * b[size_t(k) * bc + j];
                    out[size_t(i) * bc + j] = s;
                }
            return MakeMatrix(ar, bc, out);
        }
        if (name == "MINVERSE") {
            if (call.args.size() != 1) return Error(CellError::Value);
            int32_t n, m;
            std::vector<double> a;
            CellError err = CellError::Value;
            if (!Matrix(Eval(*call.args[0]), n, m, a, err)) return Error(err);
            if (n != m) return Error(CellError::Value);
            return Inverse(n, a);
        }
        return Error(CellError::Name);
    }

    // Gauss-Jordan elimination with partial pivoting; a pivot that vanishes against the
    // matrix's scale makes the matrix singular (#NUM!).
    static Val Inverse(int32_t n, std::vector<double> a) {
        // The matrix was passed by value, so the elimination may overwrite it. The largest
        // magnitude is taken beforehand and sets the measure for a vanishing pivot.
        double scale = 0;
        for (double x : a) scale = std::max(scale, std::fabs(x));
        std::vector<double> inv(size_t(n) * n, 0.0);
        // Starts as the identity; repeating each row operation on it while a is reduced to the
        // identity leaves the inverse.
        for (int32_t i = 0; i < n; ++i) inv[size_t(i) * n + i] = 1;
        auto at = [n](std::vector<double>& m, int32_t r, int32_t c) -> double& { return m[size_t(r) * n + c]; };
        for (int32_t col = 0; col < n; ++col) {
            // Taking the largest entry of the column limits rounding errors and copes with a 0 on
            // the diagonal, as in the invertible matrix 0 1 / 1 0.
            int32_t pivot = col;
            for (int32_t r = col + 1; r < n; ++r)
                if (std::fabs(at(a, r, col)) > std::fabs(at(a, pivot, col))) pivot = r;
            // The threshold grows with the entries: with 1000 as the largest, a pivot of 1e-12 or
            // less counts as zero.
            if (scale == 0 || std::fabs(at(a, pivot, col)) <= 1e-15 * scale) return Error(CellError::Num);
            if (pivot != col)
                for (int32_t c = 0; c < n; ++c) {
                    std::swap(at(a, pivot, c), at(a, col, c));
                    std::swap(at(inv, pivot, c), at(inv, col, c));
                }
            // Copied because the loop changes this very entry to 1 and would then divide the rest
            // of the row by that. The factor f below is copied for the same reason.
            const double p = at(a, col, col);
            for (int32_t c = 0; c < n; ++c) {
                at(a, col, c) /= p;
                at(inv, col, c) /= p;
            }
            for (int32_t r = 0; r < n; ++r) {
                if (r == col) continue;
                const double f = at(a, r, col);
                if (f == 0) continue;
                for (int32_t c = 0; c < n; ++c) {
                    at(a, r, c) -= f * at(a, col, c);
                    at(inv, r, c) -= f * at(inv, col, c);
                }
            }
        }
        return MakeMatrix(n, n, inv);
    }

    SheetData& sheet_;
    int32_t row_, col_;
};

}  // namespace

Result<std::shared_ptr<const Node>> ParseFormula(const std::string& text) {
    Parser parser(text);
    auto tree = parser.Parse();
    if (!tree) return Status::Fail("The formula " + text + " cannot be read.");
    return tree;
}

// The tree must be set, as it is used without a test. The evaluating mark is raised before the
// first cell is read and lowered after the last Store; a return added in between would leave it
// raised.
void Evaluate(SheetData& sheet, Formula& f) {
    f.evaluating = true;
    f.evaluatedAt = sheet.generation;
    Evaluator ev(sheet, f.row, f.col);
    const Val result = ev.Eval(*f.tree);
    if (!f.array) {
        sheet.Store(f.row, f.col, ev.First(result));
    } else {
        // An array formula fills its block from its own cell on: 2 by 2 at row 2, column 2 writes
        // B2:C3. The tree is evaluated once, and Element picks the value for each cell.
        for (int32_t r = 0; r < f.rows; ++r)
            for (int32_t c = 0; c < f.cols; ++c) sheet.Store(f.row + r, f.col + c, ev.Element(result, r, c));
    }
    f.evaluating = false;
}

}  // namespace sheet::detail
