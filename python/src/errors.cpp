// filum.Error, the mapping of statuses to exceptions and the generated Raises
// sections of the docstrings.
#include <pybind11/eval.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "binding.h"

namespace filum_python {
namespace {

// The class filum.Error, kept for the life of the process.
py::handle error_class;

// Deriving from ValueError lets a plain "except ValueError" catch it. __reduce__ is needed for
// pickling and copying: by default an exception is rebuilt from self.args, which holds the message
// alone, and __init__ would then fail for want of a status.
char const* const kErrorSource = R"(
class Error(ValueError):
    """An argument rejected by the library.

    ``status`` is the library's negative status code (as a rule minus the
    position of the offending argument in the C++ signature); the message
    names the Python argument and the reason.
    """

    def __init__(self, message, status):
        super().__init__(message)
        self.status = status

    def __reduce__(self):
        return (type(self), (self.args[0], self.status))
)";

// The library's status table, one row per reason.
struct StatusRow {
  char const* function;
  char const* form;
  int status;
  char const* argument;
  char const* reason;
};

// Each entry of status_table.def expands to one braced row. The function is written there as a
// bare name and turned into a string by the # operator; the other columns are used as they stand.
constexpr StatusRow kStatusRows[] = {
#define FILUM_STATUS(function, form, status, argument, reason) \
  {#function, form, status, argument, reason},
#include "status_table.def"
};

// Every reason that `status` can stand for in form `v`, in check order.
std::string reasons_of(Variant const& v, int status, char const* field) {
  std::string text;
  for (Reason const& r : v.reasons) {
    if (r.status != status) continue;
    if (!text.empty()) text += "; or ";
    // "field" in the table is a placeholder for an argument whose name depends on the call. With
    // field = "first" the reason starts with "first: "; with a null field the word stays as it is.
    bool const renamed = field != nullptr && std::string(r.argument) == "field";
    text += std::string(renamed ? field : r.argument) + ": " + r.text;
  }
  return text;
}

}  // namespace

// Collects the rows of one function and starts a new Variant whenever the form differs from that
// of the previous matching row. Rows of one form must therefore follow each other, and their order
// in the table fixes the variant index that callers pass to check(). A name without rows gives an
// empty list.
std::vector<Variant> forms_of(char const* name) {
  std::vector<Variant> forms;
  for (StatusRow const& row : kStatusRows) {
    if (std::strcmp(row.function, name) != 0) continue;
    if (forms.empty() || std::strcmp(forms.back().title, row.form) != 0)
      forms.push_back({row.form, {}});
    forms.back().reasons.push_back({row.status, row.argument, row.reason});
  }
  return forms;
}

void register_error(py::module_& m) {
  py::dict scope;
  // Python takes a class's __module__ from this entry, so the class shows up as filum.Error and
  // pickle can find it under that name.
  scope["__name__"] = "filum";
  py::exec(kErrorSource, scope);
  py::object cls = scope["Error"];
  m.attr("Error") = cls;
  // The extra reference is never given back, so the bare handle stays valid after scope and cls
  // are gone. This has to run before check() can raise an Error.
  error_class = cls.inc_ref();
}

// Returns quietly for zero and positive statuses. It must be called with the GIL held, so callers
// let their release scope end first. variant selects the form whose reasons are quoted; an index
// past the end gives the general text.
void check(int status, Function const& f, std::size_t variant, char const* field) {
  if (status >= 0) return;
  std::string const why =
      variant < f.variants.size() ? reasons_of(f.variants[variant], status, field) : "";
  std::string message = std::string(f.name) + ": ";
  if (status == -199) {
    message += "storage could not be had";
    // The table may list further reasons under -199; they are added to the storage message, and
    // the exception type stays MemoryError.
    if (!why.empty()) message += "; or " + why;
    message += " (status -199)";
    PyErr_SetString(PyExc_MemoryError, message.c_str());
    throw py::error_already_set();
  }
  message += why.empty() ? "argument rejected" : why;
  message += " (status " + std::to_string(status) + ")";
  // An instance is built rather than a message string set, because the constructor needs the
  // status as its second argument.
  py::object error = error_class(message, status);
  PyErr_SetObject(error_class.ptr(), error.ptr());
  throw py::error_already_set();
}

namespace {

std::string type_name(py::handle obj) {
  return py::str(py::type::handle_of(obj).attr("__name__")).cast<std::string>();
}

[[noreturn]] void type_error(std::string const& message) {
  PyErr_SetString(PyExc_TypeError, message.c_str());
  throw py::error_already_set();
}

}  // namespace

// Checks run from cheap to costly: the number of positional arguments, then each keyword's name,
// then the call itself, whose conversion errors are reworded.
py::object call_checked(py::handle impl, char const* name, Parameters const& p,
                        py::args const& args, py::kwargs const& kwargs) {
  std::string const fn = std::string(name) + "()";
  if (args.size() > p.positional)
    type_error(fn + " takes at most " + std::to_string(p.positional) +
               " positional arguments (" + std::to_string(args.size()) + " given)");
  for (auto const& item : kwargs) {
    std::string const key = py::str(item.first).cast<std::string>();
    bool known = false;
    for (std::string const& n : p.names) known = known || n == key;
    if (known) continue;
    std::string message = fn + " got an unexpected keyword argument '" + key + "'";
    py::list names;
    for (std::string const& n : p.names) names.append(n);
    // Asks for at most one suggestion, so 'chordal_eror' is answered with 'chordal_error' and a
    // word unlike the known names gets no hint.
    py::list const close =
        py::module_::import("difflib").attr("get_close_matches")(key, names, 1);
    if (!close.empty()) message += " (did you mean '" + close[0].cast<std::string>() + "'?)";
    type_error(message);
  }
  // Other errors, a TypeError raised inside a user's size function among them, are rethrown
  // unchanged unless they carry pybind11's "incompatible function arguments" text.
  try {
    return impl(*args, **kwargs);
  } catch (py::error_already_set& e) {
    // The binding's own message for arguments of types it cannot take
    // lists the values, whole arrays included: name the types instead.
    if (!e.matches(PyExc_TypeError) ||
        std::string(e.what()).find("incompatible function arguments") == std::string::npos)
      throw;
    std::string given;
    for (std::size_t k = 0; k < args.size(); ++k)
      given += (k ? ", " : "") + p.names[k] + ": " + type_name(args[k]);
    for (auto const& item : kwargs)
      given += (given.empty() ? "" : ", ") + py::str(item.first).cast<std::string>() + ": " +
               type_name(item.second);
    type_error(fn + ": an argument of a type it does not take (" + given + "); see help(filum." +
               name + ")");
  }
}

namespace {

// What define_checked registered under each name; the references are kept
// for the life of the process, as the module's functions are.
struct Registered {
  // A counted reference taken over in define_checked; the wrappers keep just a bare handle to the
  // same object and rely on it.
  PyObject* impl;
  Parameters parameters;
  char const* doc;
};
std::map<std::string, Registered>& registry() {
  static auto* r = new std::map<std::string, Registered>();
  return *r;
}

}  // namespace

py::object implementation(char const* name) {
  auto const it = registry().find(name);
  return it == registry().end() ? py::none()
                                : py::reinterpret_borrow<py::object>(it->second.impl);
}

void define_checked(py::module_& m, char const* name, py::object impl, Parameters const& p,
                    char const* doc) {
  Registered& r = registry()[name];
  // A later form widens the names and positions the function takes.
  for (std::string const& n : p.names)
    if (std::find(r.parameters.names.begin(), r.parameters.names.end(), n) ==
        r.parameters.names.end())
      r.parameters.names.push_back(n);
  r.parameters.positional = std::max(r.parameters.positional, p.positional);
  // A null doc keeps the text of the earlier registration.
  if (doc) r.doc = doc;
  r.impl = impl.release().ptr();
  py::handle const held = r.impl;
  // The wrapper gets its own copy of the parameters, but name is captured as a pointer, so it has
  // to outlive the module, as a string literal does.
  Parameters const all = r.parameters;
  // Replaces the earlier registration, whose implementation is a sibling of
  // this one.
  py::cpp_function wrapper(
      [held, name, all](py::args const& args, py::kwargs const& kwargs) {
        return call_checked(held, name, all, args, kwargs);
      },
      py::name(name), py::scope(m), py::doc(r.doc));
  m.attr(name) = wrapper;
}

std::string docstring(Function const& f) {
  std::string doc = f.doc;
  doc += "\nRaises\n------\n";
  doc +=
      "filum.Error\n    An argument rejected by the library (a ValueError; ``.status`` holds\n"
      "    the status). Checks run in this order:\n";
  for (Variant const& v : f.variants) {
    std::string indent = "    ";
    if (v.title != nullptr && *v.title != '\0') {
      doc += "\n    " + std::string(v.title) + ":\n";
      indent = "      ";
    }
    for (Reason const& r : v.reasons) {
      std::string const code = std::to_string(r.status);
      // Pads the code to a width of four: "-3" gets two spaces and "-12" one. Codes of four
      // characters or more, such as "-199", get a single space.
      doc += indent + code + std::string(code.size() < 4 ? 4 - code.size() : 1, ' ') + "``" +
             r.argument + "``: " + r.text + "\n";
    }
  }
  doc +=
      "MemoryError\n    Storage could not be had (status -199), or a reason listed with -199.\n"
      "TypeError, ValueError\n    An argument of a type, dtype or shape that cannot be converted\n"
      "    (raised before the library is called).\n";
  return doc;
}

}  // namespace filum_python
