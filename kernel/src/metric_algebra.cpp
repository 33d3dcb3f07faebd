// The 3D eigen-decomposition of a metric, through LAPACK's packed symmetric
// eigensolver.
#include "kernel/metric_algebra.h"

#include <cmath>
#include <cstddef>

// LAPACK (Fortran): eigenvalues and eigenvectors of a real symmetric matrix
// in packed storage. The two trailing arguments are the hidden lengths of
// the character arguments.
extern "C" void dspev_(char const* jobz, char const* uplo, int const* n, double* ap,
                       double* w, double* z, int const* ldz, double* work, int* info,
                       std::size_t jobz_len, std::size_t uplo_len);

namespace tavix::filum::detail {

bool metric_eigen_3d(double const* M, double* lambda, double* V) {
  double ap[6];  // dspev overwrites its matrix
  for (int k = 0; k < 6; ++k) ap[k] = M[k];
  char const jobz = 'V';
  char const uplo = 'U';
  int const n = 3;
  int const ldz = 3;
  double work[9];
  int info = 0;
  dspev_(&jobz, &uplo, &n, ap, lambda, V, &ldz, work, &info, 1, 1);
  // LAPACK accepts NaN and infinite entries and reports success with NaN
  // results; like the 2D form, only finite eigenvalues count as a
  // decomposition.
  return info == 0 && std::isfinite(lambda[0]) && std::isfinite(lambda[1]) &&
         std::isfinite(lambda[2]);
}

}  // namespace tavix::filum::detail
