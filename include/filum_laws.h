// filum's distribution laws: grading along a length from physical quantities
// (a first cell and a growth ratio, two end cells, a count), and the straight
// segments and circular arcs they mesh. Every function is a stateless free
// function of namespace tavix::filum with the conventions of filum.h: an int
// status, nothing thrown, every output left as it was on a negative status.
//
// The laws, their formulas and how each unknown is solved are described in
// docs/laws.md.
#pragma once

#include <filum_curves.h>
#include <filum_export.h>
#include <tavix/dense.h>

namespace tavix::filum {

// law_kind, distribution_law and law_report are declared in filum_curves.h,
// where a curve's options and report hold them.

/// Statuses that name the field of a law that was refused (the law is one
/// argument, so its fields get codes of their own).
constexpr int law_bad_first = -21;        ///< not positive finite, or not below the length
constexpr int law_bad_last = -22;         ///< not positive finite, first + last not below the length
constexpr int law_bad_ratio = -23;        ///< below 1, NaN or infinite, missing, or met by no count
constexpr int law_bad_max_size = -24;     ///< NaN, negative, or below first
constexpr int law_bad_count = -25;        ///< 0 or too few for the law, or beyond 4294967294
constexpr int law_bad_size = -26;         ///< uniform size not positive finite
constexpr int law_bad_coefficient = -27;  ///< bump coefficient not positive finite
constexpr int law_conflict = -28;         ///< fields that exclude each other were both given,
                                          ///< or the kind is `sizes` (no law of its own)
constexpr int law_too_many_cells = -29;   ///< the solved count exceeds 4294967294, or its
                                          ///< cells are too small to tell two nodes apart
                                          ///< on this length

/// The name of the law field a status of the law functions refers to
/// ("first", "last", "ratio", "max_size", "count", "size", "coefficient"),
/// "law" for law_conflict and law_too_many_cells, nullptr for other statuses.
FILUM_API char const* law_field(int status);

/// Places the nodes of the law `law` along a length: appends the cells + 1
/// abscissae 0 = x0 < x1 < ... < xn = length to `abscissae` and fills `report`.
/// @param[in]     length     positive finite.
/// @param[in]     law        the law; see `distribution_law`.
/// @param[in,out] abscissae  appended to; existing entries kept.
/// @param[out]    report     the solved quantities.
/// @retval 0    success.
/// @retval -1   `length` is not a positive finite number.
/// @retval -21 .. -29  a field of `law` was refused (see the law_* statuses;
///              for example law_bad_first when `first` exceeds the length).
/// @retval -199 storage for the abscissae (or a tanh law's trials) could not
///              be had.
/// On any negative status `abscissae` and `report` are left as they were.
FILUM_API int distribute(double length, distribution_law const& law,
                         tavix::dense1D<double, 8>& abscissae, law_report& report);

/// Meshes the straight segment from a to b under `law`: appends the nodes
/// a, ..., b (cells + 1 new columns c .. c+cells of `pos`, c the column count
/// on entry; node i at a + (x_i / |b - a|)(b - a), the last one b itself) and
/// their indices to `indices`, and fills `report`.
/// @param[in,out] pos      2 x n coordinates (empty, or 2 rows).
/// @param[in]     a, b     the ends; finite and distinct.
/// @param[in]     law      the law along |b - a|.
/// @param[in,out] indices  appended to; existing entries kept.
/// @param[out]    report   the solved quantities.
/// @retval 0    success.
/// @retval -1   `pos` is not empty and has not 2 rows.
/// @retval -2   `a` has a coordinate that is not finite.
/// @retval -3   `b` has a coordinate that is not finite, or equals `a`.
/// @retval -21 .. -29  a field of `law` was refused.
/// @retval -199 storage could not be had, or the node indices would not fit
///              in an unsigned int.
/// On any negative status `pos`, `indices` and `report` are left as they were.
FILUM_API int mesh_segment(tavix::dense2D<double>& pos, tavix::vector_fixed<double, 2> const& a,
                           tavix::vector_fixed<double, 2> const& b, distribution_law const& law,
                           tavix::dense1D<unsigned int, 8>& indices, law_report& report);

/// \overload
/// 3D form: `pos` has 3 rows (status -1 otherwise).
FILUM_API int mesh_segment(tavix::dense2D<double>& pos, tavix::vector_fixed<double, 3> const& a,
                           tavix::vector_fixed<double, 3> const& b, distribution_law const& law,
                           tavix::dense1D<unsigned int, 8>& indices, law_report& report);

/// Meshes the circular arc that turns `start` about `center` by `angle`
/// radians (counterclockwise when positive) under `law` along its arc
/// length |angle| |start - center|: appends the nodes from `start` to the
/// arc's end as new columns of `pos`, their indices to `indices`, and fills
/// `report`. A full turn (|angle| = 2 pi) is a closed curve: its last node
/// is its first, so `indices` ends with the index of `start` again and
/// `start` is appended once.
/// @param[in,out] pos      2 x n coordinates (empty, or 2 rows).
/// @param[in]     center, start  finite, distinct.
/// @param[in]     angle    finite, not 0, |angle| <= 2 pi.
/// @retval 0    success.
/// @retval -1   `pos` is not empty and has not 2 rows.
/// @retval -2   `center` has a coordinate that is not finite.
/// @retval -3   `start` has a coordinate that is not finite, or equals `center`.
/// @retval -4   `angle` is 0, not finite, or beyond a full turn.
/// @retval -21 .. -29  a field of `law` was refused.
/// @retval -199 storage could not be had, or the node indices would not fit.
/// On any negative status `pos`, `indices` and `report` are left as they were.
FILUM_API int mesh_arc(tavix::dense2D<double>& pos, tavix::vector_fixed<double, 2> const& center,
                       tavix::vector_fixed<double, 2> const& start, double angle,
                       distribution_law const& law, tavix::dense1D<unsigned int, 8>& indices,
                       law_report& report);

/// \overload
/// 3D form: `pos` has 3 rows; the arc turns `start` by `angle` about the line
/// through `center` along `axis` (right-handed), on the circle through
/// `start` whose centre is the foot of `start` on that line.
/// @retval -1   `pos` is not empty and has not 3 rows.
/// @retval -2   `center` has a coordinate that is not finite.
/// @retval -3   `start` has a coordinate that is not finite, or lies on the axis line.
/// @retval -4   `angle` is 0, not finite, or beyond a full turn.
/// @retval -5   `axis` is 0 or has a coordinate that is not finite.
/// @retval -21 .. -29  a field of `law` was refused.
/// @retval -199 storage could not be had, or the node indices would not fit.
FILUM_API int mesh_arc(tavix::dense2D<double>& pos, tavix::vector_fixed<double, 3> const& center,
                       tavix::vector_fixed<double, 3> const& start, double angle,
                       tavix::vector_fixed<double, 3> const& axis, distribution_law const& law,
                       tavix::dense1D<unsigned int, 8>& indices, law_report& report);

}  // namespace tavix::filum
