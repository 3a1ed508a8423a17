// Argument lists written once as tables of (type, name): a table is a macro taking a macro
// X(type, name), applied to every entry in order. From one table come the parameter list of
// the exported functions, the names that pass those parameters on, and the record that carries
// them inside: its fields, its filling by name, and the call of a function that takes the list.
#ifndef ZARN_NODECORE_ARG_TABLE_HPP
#define ZARN_NODECORE_ARG_TABLE_HPP

#define ZARN_ARG_PARAM_(type, name) , type name
#define ZARN_ARG_NAME_(type, name) , name
#define ZARN_ARG_FIELD_(type, name) type name;
#define ZARN_ARG_SET_(type, name) this->name = name;

// The list without the comma before its first entry.
#define ZARN_ARG_LIST_(...) ZARN_ARG_LIST2_(__VA_ARGS__)
#define ZARN_ARG_LIST2_(empty, ...) __VA_ARGS__

// The parameter list "type name, ..." of a table.
#define ZARN_PARAMS(TABLE) ZARN_ARG_LIST_(TABLE(ZARN_ARG_PARAM_))
// The names "name, ..." of a table, to pass the parameters on.
#define ZARN_ARGS(TABLE) ZARN_ARG_LIST_(TABLE(ZARN_ARG_NAME_))

// The members of the record of a table: one field per entry; set(), which fills every field
// from the parameter of the same name; and pass(f, extra...), which calls f with the fields in
// the order of the table, then the extra arguments.
#define ZARN_ARG_RECORD(TABLE)                                     \
  TABLE(ZARN_ARG_FIELD_)                                           \
  void set(ZARN_PARAMS(TABLE)) { TABLE(ZARN_ARG_SET_) }            \
  template <class F, class... Extra>                               \
  auto pass(F f, Extra... extra) const {                           \
    return f(ZARN_ARGS(TABLE), extra...);                          \
  }

#endif
