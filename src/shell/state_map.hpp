// Managed state: one value per type, registered once before use.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>

namespace ovra::shell {

class StateMap {
 public:
  // Registering a type twice is a programming error: it throws, which ends the process.
  template <class T>
  void manage(std::string_view type_name, std::shared_ptr<T> value) {
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)), Entry{std::string(type_name), value});
    if (!inserted) {
      throw std::logic_error("state for type '" + std::string(type_name) + "' is already being managed");
    }
  }

  // Null when the type was never registered.
  template <class T>
  T* find() const {
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : std::any_cast<std::shared_ptr<T>>(it->second.value).get();
  }

 private:
  struct Entry {
    std::string name;
    std::any value;
  };
  std::map<std::type_index, Entry> values_;
};

}  // namespace ovra::shell
