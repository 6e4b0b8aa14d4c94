#pragma once
// R1C1 formulas: parsed once when entered, evaluated at once and again when the sheet changed.
#include <memory>
#include <string>

#include "platform/sheet/Store.h"

namespace sheet::detail {

struct Node;

struct Formula {
    std::shared_ptr<const std::string> text;  // as entered, R1C1; shared by a range entered at once
    std::shared_ptr<const Node> tree;
    int32_t row = 1, col = 1;          // the cell, or the first cell of an array formula's block
    int32_t rows = 1, cols = 1;        // the block of an array formula
    bool array = false;
    uint64_t evaluatedAt = 0;          // the sheet generation of the last evaluation
    bool evaluating = false;           // guards circular references
};

// Parses "=MIN(C[-104])" and the like; fails with a sentence for a formula it cannot read.
Result<std::shared_ptr<const Node>> ParseFormula(const std::string& text);
// Computes the formula and stores its value(s) in its cell or block.
void Evaluate(SheetData& sheet, Formula& formula);

}  // namespace sheet::detail
