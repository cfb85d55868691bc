#pragma once

// The root object class of the value trees, the owning list, and the checked downcast that
// readers of a tree use: asking for the wrong class of object is an error, never a crash.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace lumio::vidora {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// Raised when an object is not of the class its reader asks for.
class EInvalidCast : public std::runtime_error {
public:
    EInvalidCast() : std::runtime_error("Invalid class typecast") {}
};

// `object` as a T; EInvalidCast when it is missing or of another class.
template <class T>
T& AsClass(TObject* object) {
    if (auto* typed = dynamic_cast<T*>(object))
        return *typed;
    throw EInvalidCast();
}

// A list that owns its elements: releasing the list releases them.
class TObjectList : public TObject {
public:
    TObjectList() = default;
    template <class Iterator>
    TObjectList(Iterator first, Iterator last) : items_(first, last) {}

    std::size_t Count() const { return items_.size(); }
    TObject* operator[](std::size_t index) const { return items_.at(index).get(); }
    void Add(std::unique_ptr<TObject> object) { items_.push_back(std::move(object)); }
    void Clear() { items_.clear(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<TObject>> items_;
};

}  // namespace lumio::vidora
