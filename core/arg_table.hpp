// Argument lists written once as tables of (type, name): a table is a macro taking a macro
// X(type, name), applied to every entry in order. From one table come the parameter list of
// the exported functions, the names that pass those parameters on, and the record that carries
// them inside: its fields, its filling by name, and the call of a function that takes the list.
// Records are filled and copied by name only, so two entries of one type cannot trade places:
// a record whose fields have other names than the list it takes is filled through a pairing
// table, which names for each entry of the list the field that takes it.
#ifndef ZARN_ARG_TABLE_HPP
#define ZARN_ARG_TABLE_HPP

#include <type_traits>
#include <utility>

namespace zarn::detail {

template <class T, class = void>
struct HasArgView : std::false_type {};
template <class T>
struct HasArgView<T, std::void_t<decltype(std::declval<const T &>().get())>> : std::true_type {};

// A field copied from a record of a run: a work array or table it owns as the array it holds,
// any other field as it is.
template <class T>
auto argView(const T &x) {
  if constexpr (HasArgView<T>::value)
    return x.get();
  else
    return x;
}

}  // namespace zarn::detail

#define ZARN_ARG_PARAM_(type, name) , type name
#define ZARN_ARG_NAME_(type, name) , name
#define ZARN_ARG_FIELD_(type, name) type name;
#define ZARN_ARG_SET_(type, name) r_.name = name;
#define ZARN_ARG_COPY_(type, name) to_.name = from_.name;
#define ZARN_ARG_COPY_VIEW_(type, name) to_.name = ::zarn::detail::argView(from_.name);
#define ZARN_ARG_COPY_AT_(type, name)                                                                  \
  to_.name = ::zarn::detail::argView(from_.name) != nullptr ? ::zarn::detail::argView(from_.name)[at_] \
                                                            : decltype(to_.name){};

// The list without the comma before its first entry.
#define ZARN_ARG_LIST_(...) ZARN_ARG_LIST2_(__VA_ARGS__)
#define ZARN_ARG_LIST2_(empty, ...) __VA_ARGS__

// The parameter list "type name, ..." of a table.
#define ZARN_PARAMS(TABLE) ZARN_ARG_LIST_(TABLE(ZARN_ARG_PARAM_))
// The names "name, ..." of a table, to pass the parameters on.
#define ZARN_ARGS(TABLE) ZARN_ARG_LIST_(TABLE(ZARN_ARG_NAME_))

// The members of record Name of a table: one field per entry; Name::of(...), the record whose
// fields are the parameters of the same names; and pass(f, extra...), which calls f with the
// fields in the order of the table, then the extra arguments.
#define ZARN_ARG_RECORD(Name, TABLE)                    \
  TABLE(ZARN_ARG_FIELD_)                                \
  static Name of(ZARN_PARAMS(TABLE)) {                  \
    Name r_{};                                          \
    TABLE(ZARN_ARG_SET_)                                \
    return r_;                                          \
  }                                                     \
  template <class F, class... Extra>                    \
  auto pass(F f, Extra... extra) const {                \
    return f(ZARN_ARGS(TABLE), extra...);               \
  }

// Sets the fields of record `to` named in TABLE from the arrays of the same names that `from`
// owns or points to.
#define ZARN_COPY_VIEWS(to, from, TABLE) \
  do {                                   \
    auto &to_ = (to);                    \
    const auto &from_ = (from);          \
    TABLE(ZARN_ARG_COPY_VIEW_)           \
  } while (0)

// The fields of a table, for a record filled and copied by name only.
#define ZARN_ARG_FIELDS(TABLE) TABLE(ZARN_ARG_FIELD_)

// Sets the fields of record `to` named in TABLE from the fields of the same names of `from`.
#define ZARN_COPY_ARGS(to, from, TABLE) \
  do {                                  \
    auto &to_ = (to);                   \
    const auto &from_ = (from);         \
    TABLE(ZARN_ARG_COPY_)               \
  } while (0)

// Sets the fields of record `to` named in TABLE from entry `at` of the per-entry arrays of the
// same names of `from`, owned or not (a NULL array gives an empty field).
#define ZARN_COPY_ARGS_AT(to, from, at, TABLE) \
  do {                                         \
    auto &to_ = (to);                          \
    const auto &from_ = (from);                \
    const auto at_ = (at);                     \
    TABLE(ZARN_ARG_COPY_AT_)                   \
  } while (0)

// A pairing table: a macro taking the macros P(field, entry), N(entry) and S(type, name), with
// one item per entry of a list, in the order of the list: P when field `field` of the record
// takes entry `entry`, N when the record takes nothing of it, and a table of entries S(type, name)
// when the fields have the names of the entries (tools/check_arg_tables.py holds every function
// filling a record this way to the order and names of the list it takes).
#define ZARN_PAIR_SET_(field, entry) to_.field = entry;
#define ZARN_PAIR_NONE_(entry) (void)entry;
#define ZARN_PAIR_SAME_(type, name) to_.name = name;
#define ZARN_PAIR_COPY_(field, entry) to_.field = ::zarn::detail::argView(from_.entry);
#define ZARN_PAIR_COPY_SAME_(type, name) to_.name = ::zarn::detail::argView(from_.name);

// Sets the fields of record `to` that pairing table PAIRS names from the parameters of the list.
#define ZARN_FILL_PAIRS(to, PAIRS)                          \
  do {                                                      \
    auto &to_ = (to);                                       \
    PAIRS(ZARN_PAIR_SET_, ZARN_PAIR_NONE_, ZARN_PAIR_SAME_) \
  } while (0)

// Sets the fields of record `to` that pairing table PAIRS names from the fields of `from` it
// pairs them with, an owned work array or table as the array it holds (N items are skipped).
#define ZARN_COPY_PAIRS(to, from, PAIRS)                         \
  do {                                                           \
    auto &to_ = (to);                                            \
    const auto &from_ = (from);                                  \
    PAIRS(ZARN_PAIR_COPY_, ZARN_ARG_SKIP_, ZARN_PAIR_COPY_SAME_) \
  } while (0)
#define ZARN_ARG_SKIP_(entry)

// The same from entry `at` of the per-entry arrays of `from`, owned or not (a NULL array gives
// an empty field).
#define ZARN_COPY_PAIRS_AT(to, from, at, PAIRS)                        \
  do {                                                                 \
    auto &to_ = (to);                                                  \
    const auto &from_ = (from);                                        \
    const auto at_ = (at);                                             \
    PAIRS(ZARN_PAIR_COPY_AT_, ZARN_ARG_SKIP_, ZARN_PAIR_COPY_SAME_AT_) \
  } while (0)
#define ZARN_PAIR_COPY_AT_(field, entry)                                                                  \
  to_.field = ::zarn::detail::argView(from_.entry) != nullptr ? ::zarn::detail::argView(from_.entry)[at_] \
                                                              : decltype(to_.field){};
#define ZARN_PAIR_COPY_SAME_AT_(type, name) ZARN_PAIR_COPY_AT_(name, name)

#endif
