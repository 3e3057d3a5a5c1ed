/*
 * Collects the parts of a query and writes them as URL parameters. The setters can be chained in
 * any order because combinations are judged only in error(), once the whole query is known.
 * parameters() does no checking of its own, so error() has to be empty before its result is sent.
 */
#include "platform/net/DatabaseQuery.h"

#include "platform/net/HttpClient.h"

namespace platform {

DatabaseQuery& DatabaseQuery::orderByKey() {
    order_ = Order::Key;
    return *this;
}

DatabaseQuery& DatabaseQuery::orderByChild(std::string_view childPath) {
    order_ = Order::Child;
    orderChild_ = DatabasePath::parse(childPath);
    // A text such as "" or "/" parses to the root, which is a valid path, so it needs a refusal of
    // its own.
    if (orderChild_.valid() && orderChild_.isRoot())
        error_ = "order by child needs a child path";
    return *this;
}

DatabaseQuery& DatabaseQuery::orderByValue() {
    order_ = Order::Value;
    return *this;
}

DatabaseQuery& DatabaseQuery::equalTo(RestJson value) {
    equal_ = std::move(value);
    return *this;
}

DatabaseQuery& DatabaseQuery::startAt(RestJson value, std::optional<std::string> key) {
    start_ = Bound{std::move(value), std::move(key)};
    return *this;
}

DatabaseQuery& DatabaseQuery::endAt(RestJson value, std::optional<std::string> key) {
    end_ = Bound{std::move(value), std::move(key)};
    return *this;
}

DatabaseQuery& DatabaseQuery::limitToFirst(int count) {
    first_ = count;
    return *this;
}

DatabaseQuery& DatabaseQuery::limitToLast(int count) {
    last_ = count;
    return *this;
}

std::string DatabaseQuery::error() const {
    if (!path_.valid())
        return path_.error();
    // The child path starts as the root, which is valid, so this passes for the other orderings.
    if (!orderChild_.valid())
        return "order by child: " + orderChild_.error();
    if (!error_.empty())
        return error_;
    const bool anyFilter = equal_ || start_ || end_ || first_ || last_;
    if (anyFilter && order_ == Order::None)
        return "a filtered query needs an ordering";
    if (equal_ && (start_ || end_))
        return "equal to cannot be combined with start at or end at";
    if (first_ && last_)
        return "limit to first and limit to last cannot both be set";
    if ((first_ && *first_ <= 0) || (last_ && *last_ <= 0))
        return "a limit must be positive";
    // Either bound may be unset, so the loop goes over pointers to the optionals and skips the
    // empty ones.
    for (const auto* b : {&start_, &end_}) {
        if (!*b)
            continue;
        if ((*b)->value.is_structured())
            return "a bound must be null, a boolean, a number or a text";
        // A bound's key settles ties between children with equal values. When ordering by key, the
        // value already is the key.
        if ((*b)->key && order_ == Order::Key)
            return "a bound's key needs an ordering by child or value";
        if (order_ == Order::Key && !(*b)->value.is_string())
            return "a bound of an ordering by key must be a text";
    }
    if (equal_ && equal_->is_structured())
        return "equal to needs null, a boolean, a number or a text";
    return {};
}

std::string DatabaseQuery::bound(const Bound& b) {
    // Values are written as JSON, so the number 5 and the text "5" stay distinct. A value of 100
    // with the key abc gives 100,"abc", which is then encoded as a whole.
    std::string text = b.value.dump();
    if (b.key)
        text += "," + RestJson(*b.key).dump();
    return HttpClient::encode(text);
}

std::string DatabaseQuery::parameters() const {
    // Nothing is lost by leaving here, since error() refuses filters without an ordering.
    if (order_ == Order::None)
        return {};
    // "$key" and "$value" cannot clash with a child path, because a key holding '$' is refused.
    // The name is sent as a JSON text, quotes included.
    std::string name = order_ == Order::Key     ? "$key"
                       : order_ == Order::Value ? "$value"
                                                : orderChild_.toString();
    std::string out = "orderBy=" + HttpClient::encode(RestJson(name).dump());
    if (equal_)
        out += "&equalTo=" + HttpClient::encode(equal_->dump());
    if (start_)
        out += "&startAt=" + bound(*start_);
    if (end_)
        out += "&endAt=" + bound(*end_);
    if (first_)
        out += "&limitToFirst=" + std::to_string(*first_);
    if (last_)
        out += "&limitToLast=" + std::to_string(*last_);
    return out;
}

}  // namespace platform
