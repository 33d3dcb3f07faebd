// Curves known through an evaluator, on the Python side: filum.Parametric
// (the caller's vectorised functions) and filum.Nurbs. A library call that
// reads a Parametric curve runs with the GIL held, since every evaluation
// calls back into Python; an exception raised by the caller's function is
// kept and raised again, unchanged, once the library has returned.
#pragma once

#include <filum_parametric.h>

#include <functional>
#include <memory>
#include <string>

#include "binding.h"

namespace filum_python {

/// filum.Parametric: C(t) from f (and df) over [t0, t1].
class PyParametric final : public tavix::filum::curve_evaluator {
 public:
  /// `breaks`: None or the parameters kept as nodes (filum.Error naming it
  /// unless ascending and strictly inside (t0, t1)).
  PyParametric(py::object f, double t0, double t1, py::object df, bool closed, py::handle breaks);

  int dim() const noexcept override { return dim_; }
  double first() const noexcept override { return t0_; }
  double last() const noexcept override { return t1_; }
  bool closed() const noexcept override { return closed_; }
  bool has_derivatives() const noexcept override { return !df_.is_none(); }
  int evaluate(double const* t, std::size_t k, double* points,
               double* derivatives) const noexcept override;
  std::size_t breaks(double* out, std::size_t capacity) const noexcept override;

  /// Forgets a failure of an earlier call; called before each library call.
  void reset() const;
  /// After a library call: raises the exception of the caller's function, or
  /// filum.Error for a result of the wrong shape or not finite; returns when
  /// the evaluations went well.
  void raise_failure() const;

  py::object f() const { return f_; }
  py::object df() const { return df_; }
  double t0() const { return t0_; }
  double t1() const { return t1_; }
  Reals const& given_breaks() const { return breaks_; }
  /// Calls of f and df made so far.
  std::size_t calls() const { return calls_; }

 private:
  /// Calls `fn` on the k parameters and copies its (k, dim) result; false
  /// (failure kept) when it raises or returns something else.
  bool call(py::object const& fn, char const* name, py::array_t<double> const& t, std::size_t k,
            double* out) const;

  py::object f_, df_;
  double t0_, t1_;
  bool closed_;
  int dim_ = 0;
  Reals breaks_;
  mutable std::size_t calls_ = 0;
  mutable std::shared_ptr<py::error_already_set> raised_;
  mutable std::string rejected_;  // why a result was refused, naming f or df
};

/// filum.Nurbs: a checked NURBS curve.
struct PyNurbs {
  tavix::filum::nurbs_curve curve;
  py::array knots, control_points, weights;  // as given, for the attributes
};

/// The library call that meshes `curve` when it is a filum.Parametric or a
/// filum.Nurbs: it sets `pos` to the curve's dimension (no columns), meshes
/// with mesh_curve and raises what the caller's functions raised; empty for
/// any other object. filum.mesh makes the rest of the call.
using EvaluatorCall = std::function<int(tavix::filum::curve_options const& options, RealTable& pos,
                                        tavix::filum::curve_mesh& result)>;
EvaluatorCall evaluator_call(py::handle curve);

void register_parametric(py::module_& m);

}  // namespace filum_python
