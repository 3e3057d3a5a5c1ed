/*
 * Parses XML with pugixml and copies the result into plain XmlElement values, so callers hold
 * nothing that belongs to the parser. readXml() checks the size before parsing, then copy() walks
 * down from the root with a depth budget. Failures come back as an empty optional, with the reason
 * in error when the caller gave one.
 */
#include "platform/base/XmlRead.h"

#include <pugixml.hpp>

namespace platform {
namespace {

void copy(const pugi::xml_node& from, XmlElement& to, int depthLeft) {
    to.name = from.name();
    for (const pugi::xml_attribute& a : from.attributes())
        to.attributes.emplace_back(a.name(), a.value());
    for (const pugi::xml_node& n : from.children()) {
        switch (n.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata:
                // Text and CDATA pieces are joined in order, so text split by a child element ends
                // up as one string.
                to.text += n.value();
                break;
            case pugi::node_element:
                // Deeper elements are dropped without an error or a flag. With maxDepth 8 the root
                // gets 7, an element on level 8 gets 0 and its children are left out.
                if (depthLeft > 0) {
                    to.children.emplace_back();
                    copy(n, to.children.back(), depthLeft - 1);
                }
                break;
            default:
                to.otherChildren = true;
                break;
        }
    }
    // Non-blank text next to copied children marks mixed content, since the joined text no longer
    // tells where its pieces stood.
    if (!to.children.empty() && !to.text.empty() &&
        to.text.find_first_not_of(" \t\r\n") != std::string::npos)
        to.otherChildren = true;
}

}  // namespace

std::optional<std::string> XmlElement::attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes)
        if (k == key)
            return v;
    return std::nullopt;
}

const XmlElement* XmlElement::child(std::string_view elementName) const {
    for (const XmlElement& c : children)
        if (c.name == elementName)
            return &c;
    return nullptr;
}

std::optional<XmlElement> readXml(std::string_view text, const XmlLimits& limits,
                                  std::string* error) {
    auto fail = [error](std::string why) -> std::optional<XmlElement> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    if (text.size() > limits.maxBytes)
        return fail("larger than " + std::to_string(limits.maxBytes) + " bytes");
    pugi::xml_document doc;
    // Whitespace-only character data is dropped; comments and instructions are skipped.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return fail(std::string(parsed.description()) + " at byte " +
                    std::to_string(parsed.offset));
    const pugi::xml_node root = doc.document_element();
    if (!root)
        return fail("no root element");
    XmlElement out;
    copy(root, out, limits.maxDepth - 1);
    return out;
}

}  // namespace platform
