#pragma once
#include <memory>
#include <vector>

#include "platform/map/Shape.h"

// An ordered collection of map shapes, numbered from 1, held by reference: copying a
// collection (or a record holding one) gives a second handle on the same collection. A copy
// that must survive later changes to the source is a Duplicate(): a new collection holding the
// same shape objects.
class ShapeCollection {
public:
    ShapeCollection() : items_(std::make_shared<std::vector<map::ShapePtr>>()) {}

    int Count() const { return static_cast<int>(items_->size()); }
    // Item k, k from 1 to Count().
    const map::ShapePtr& Item(int k) const { return items_->at(static_cast<size_t>(k) - 1); }
    void Add(map::ShapePtr shape) { items_->push_back(std::move(shape)); }
    // Removes item k, k from 1 to Count(); the later items move down by one.
    void Remove(int k) { items_->erase(items_->begin() + (k - 1)); }
    void Clear() { items_->clear(); }

    ShapeCollection Duplicate() const {
        ShapeCollection copy;
        *copy.items_ = *items_;
        return copy;
    }
    // True when both handles name the same collection.
    bool SameAs(const ShapeCollection& other) const { return items_ == other.items_; }
    // True when both hold the same shape objects in the same order, as a Duplicate() does.
    bool operator==(const ShapeCollection& other) const { return *items_ == *other.items_; }

    std::vector<map::ShapePtr>::const_iterator begin() const { return items_->begin(); }
    std::vector<map::ShapePtr>::const_iterator end() const { return items_->end(); }

private:
    std::shared_ptr<std::vector<map::ShapePtr>> items_;
};
