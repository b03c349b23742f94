#pragma once
// Component types by name, so content files can name them.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/pool.hpp"

namespace gb {

class ComponentRegistry {
public:
    using Factory = std::function<std::shared_ptr<Component>()>;

    template <class T>
    void add() {
        factories_.insert_or_assign(std::string(T::kTypeName),
                                    [] { return make_pooled<T>(); });
    }
    // A new component of the named type; nullptr for an unknown name.
    std::shared_ptr<Component> create(std::string_view type_name) const {
        auto it = factories_.find(type_name);
        return it == factories_.end() ? nullptr : it->second();
    }
    bool contains(std::string_view type_name) const {
        return factories_.find(type_name) != factories_.end();
    }

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace gb
