/*
 * Builds the API client's errors from server answers and turns them into text. Error::api reads
 * the answer body once and stores what it finds in an Api value; the other methods only read the
 * stored variant, so their results depend on what was kept there. Code that handles all three
 * kinds goes through std::visit with Overloaded, while code that concerns Api alone asks as_api
 * and returns nothing when it gives null. The status helpers are shared by the fallback message
 * and to_string, so both word a status alike.
 */
#include "sdk/error.h"
#include "sdk/field_error.h"

#include <cstdio>

namespace sdk {

namespace {

// Merges several lambdas into one object with all their call operators, so std::visit picks the
// lambda by the type of the stored alternative. A variant kind that no lambda accepts is a compile
// error, so adding a kind to Error means adding a lambda to each visit here.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets Overloaded{...} deduce its base types from the lambdas, whose types cannot be written out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// A string as a quoted literal with its quotes, backslashes and control characters escaped.
void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed: a byte such as 0xC3 would be negative, count
            // as below 0x20 and be escaped, breaking up UTF-8 text. With it, bytes from 0x80 up
            // are copied unchanged.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                char escaped[12];
                std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Server text may hold invalid UTF-8; showing it must never throw.
std::string compact(const Json& value) {
    // An indent of -1 writes everything on one line, and the replace handler puts U+FFFD where a
    // byte sequence is not valid UTF-8.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// The views point at string literals, so they stay valid for the whole run. A status without a
// case, such as 299, gets the placeholder and not an empty text, which keeps the sentences built
// from it readable.
std::string_view reason_phrase(std::uint16_t status) {
    switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "<unknown status code>";
    }
}

std::string status_text(std::uint16_t status) {
    std::string text = std::to_string(status);
    text += ' ';
    text += reason_phrase(status);
    return text;
}

Error Error::api(std::uint16_t status, Json body) {
    Api api;
    api.status = status;
    // For a body that is not an object, end() stands for "not found", so one test below covers a
    // wrong body type and a missing key.
    const auto message = body.is_object() ? body.find("message") : body.end();
    if (message != body.end() && message->is_string()) {
        api.message = message->get<std::string>();
    } else {
        // A 502 whose body is an array gives "The server answered with status 502 Bad Gateway." An
        // empty string under "message" is still a string and is kept as it is.
        api.message = "The server answered with status " + status_text(status) + ".";
    }
    if (body.is_object()) {
        const auto found = body.find("errors");
        if (found != body.end() && found->is_object()) {
            // Entries are gathered in a local map and handed over only when all of them fit. With
            // {"name": ["Too short"], "age": 5} the number under "age" drops the entry for "name"
            // too.
            std::map<std::string, std::vector<std::string>> errors;
            bool well_formed = true;
            for (auto entry = found->begin(); entry != found->end() && well_formed; ++entry) {
                if (!entry->is_array()) {
                    well_formed = false;
                    break;
                }
                std::vector<std::string> texts;
                for (const auto& text : *entry) {
                    if (!text.is_string()) {
                        // This break leaves just the inner loop. The partial list is still stored
                        // below, but the cleared flag ends the outer loop and keeps the whole map
                        // out of api.errors.
                        well_formed = false;
                        break;
                    }
                    texts.push_back(text.get<std::string>());
                }
                // A repeated name keeps its last list, as the body's reader does.
                errors[entry.key()] = std::move(texts);
            }
            if (well_formed) api.errors = std::move(errors);
        }
    }
    // Moved last, because the iterators above point into the body and the message and error texts
    // are copied from it.
    api.body = std::move(body);
    return Error(std::move(api));
}

std::optional<std::uint16_t> Error::status() const {
    if (const auto* api = as_api()) return api->status;
    return std::nullopt;
}

std::string Error::to_string() const {
    // All three lambdas must return the same type, here std::string, or std::visit does not
    // compile.
    return std::visit(
        Overloaded{
            [](const Connection& c) { return "connection: " + c.detail; },
            [](const Api& a) { return status_text(a.status) + ": " + a.message; },
            [](const Decode& d) { return "decode: " + d.detail; },
        },
        value_);
}

std::string Error::debug_string() const {
    std::string out;
    std::visit(Overloaded{
                   [&](const Connection& c) {
                       out = "Connection(";
                       append_quoted(out, c.detail);
                       out += ')';
                   },
                   [&](const Api& a) {
                       out = "Api { status: " + std::to_string(a.status) + ", message: ";
                       append_quoted(out, a.message);
                       out += ", errors: {";
                       bool first_entry = true;
                       // The separator goes before each entry but the first, giving for example
                       // {"age": ["a", "b"], "name": []}; empty lists are shown as well.
                       for (const auto& [name, texts] : a.errors) {
                           if (!first_entry) out += ", ";
                           first_entry = false;
                           append_quoted(out, name);
                           out += ": [";
                           for (std::size_t i = 0; i < texts.size(); ++i) {
                               if (i > 0) out += ", ";
                               append_quoted(out, texts[i]);
                           }
                           out += ']';
                       }
                       // The body is already JSON text, so it is not quoted again; its strings
                       // carry JSON's own escapes.
                       out += "}, body: " + compact(a.body) + " }";
                   },
                   [&](const Decode& d) {
                       out = "Decode(";
                       append_quoted(out, d.detail);
                       out += ')';
                   },
               },
               value_);
    return out;
}

// The view points into this Error's own strings, so it must not be used after the Error is
// destroyed or assigned to. With {"age": [], "name": ["Too short"]} the empty list is skipped and
// "Too short" is returned.
std::optional<std::string_view> Error::user_message() const {
    const auto* api = as_api();
    if (!api) return std::nullopt;
    for (const auto& [name, texts] : api->errors) {
        if (!texts.empty()) return std::string_view(texts.front());
    }
    return std::string_view(api->message);
}

// Walks the entries as user_message does, but returns a copy that may outlive the error, and gives
// nothing where user_message would fall back to the general message.
std::optional<std::string> first_field_error(const Error& error) {
    const auto* api = error.as_api();
    if (!api) return std::nullopt;
    for (const auto& [name, texts] : api->errors) {
        if (!texts.empty()) return texts.front();
    }
    return std::nullopt;
}

}  // namespace sdk
