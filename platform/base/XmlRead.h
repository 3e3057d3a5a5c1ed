#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// One element of an XML document as read: its name, attributes, own text and child elements.
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;  // the element's character data (markup inside is not part of it)
    std::vector<XmlElement> children;
    bool otherChildren = false;  // it holds character data or instructions beside its elements

    // The attribute's value, nothing when the element has none of that name.
    std::optional<std::string> attribute(std::string_view key) const;
    const XmlElement* child(std::string_view elementName) const;
};

struct XmlLimits {
    size_t maxBytes = 1u << 20;
    int maxDepth = 8;  // elements deeper than this are left out of the copy
};

// Parses a whole document (pugixml underneath); nothing with a reason when the text is larger
// than the limit or not well-formed XML with one root element.
std::optional<XmlElement> readXml(std::string_view text, const XmlLimits& limits,
                                  std::string* error = nullptr);

}  // namespace platform
