#pragma once
// A reference to a stored object template by resource path.

#include <memory>
#include <string>

namespace gb {

struct Template;

struct TemplateRef {
    std::string path;                      // the resource path asked for
    std::shared_ptr<const Template> tmpl;  // empty when nothing is stored there

    explicit operator bool() const { return tmpl != nullptr; }
};

}  // namespace gb
