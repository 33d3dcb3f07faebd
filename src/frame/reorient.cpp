// Reversal of 2-node edges: every edge at once (flip), or the edges that
// disagree with a reference edge along the chains that meet it
// (mesh_reorient).
#include <filum.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "frame/status.h"

namespace tavix::filum {
namespace {

constexpr unsigned int kLargestNode = 4294967295u;
constexpr int kInconsistent = -2;

// The walk of one call. The visited set and the queue are standard
// containers; their allocation failure leaves the call as std::bad_alloc.
class reorient_walk {
 public:
  reorient_walk(dense2D<unsigned int>& connectE2, dense2D<unsigned int>& neighbors)
      : connect_(connectE2), neighbors_(neighbors), n_(connectE2.cols()), visited_(n_) {
    // A pass pushes its seed and at most two edges per expanded edge.
    queue_.reserve(2 * n_ + 1);
  }

  bool visited(std::size_t e) const { return visited_[e]; }
  std::size_t edge_count() const { return n_; }
  int status() const { return status_; }

  // Breadth-first pass from `seed`: each edge is expanded once, orienting the
  // not yet visited neighbours on both of its sides.
  void pass(std::size_t seed) {
    queue_.clear();
    queue_.push_back(seed);
    for (std::size_t head = 0; head < queue_.size(); ++head) {
      std::size_t const e = queue_[head];
      if (visited_[e]) continue;
      visited_[e] = true;
      for (unsigned side = 0; side < 2; ++side) {
        std::size_t const b = neighbors_(side, e);
        if (b >= n_ || visited_[b]) continue;
        bool const inconsistent = !orient(b, e, side);
        queue_.push_back(b);
        if (inconsistent) break;
      }
    }
  }

 private:
  // Orients b against e across e's end node (side 0) or start node (side 1):
  // the neighbour across the end node must start there, the one across the
  // start node must end there. False once the adjacency has been found
  // inconsistent, in this step or an earlier one.
  bool orient(std::size_t b, std::size_t e, unsigned side) {
    unsigned int const shared = connect_(side == 0 ? 1 : 0, e);
    unsigned x;
    if (shared == connect_(0, b)) {
      x = 0;
    } else if (shared == connect_(1, b)) {
      x = 1;
    } else {
      status_ = kInconsistent;
      return false;
    }
    if (x != side) {
      std::swap(connect_(0, b), connect_(1, b));
      std::swap(neighbors_(0, b), neighbors_(1, b));
      if (status_ != kInconsistent) ++status_;
    }
    return status_ != kInconsistent;
  }

  dense2D<unsigned int>& connect_;
  dense2D<unsigned int>& neighbors_;
  std::size_t n_;
  std::vector<bool> visited_;  // packed: one bit per edge
  std::vector<std::size_t> queue_;
  int status_ = 0;
};

}  // namespace

int flip(dense2D<unsigned int>& connectE2) {
  if (connectE2.cols() == 0) return status::ok;
  if (connectE2.rows() != 2) return status::bad_argument(1);
  for (std::size_t j = 0; j < connectE2.cols(); ++j) std::swap(connectE2(0, j), connectE2(1, j));
  return status::ok;
}

int mesh_reorient(dense2D<unsigned int>& connectE2, dense2D<unsigned int>& neighbors,
                  unsigned int start, int all_components) {
  std::size_t const n = connectE2.cols();
  if (n == 0) return status::ok;
  if (!retis::check_IDs(connectE2, retis::EDGE2, kLargestNode)) return status::bad_argument(1);
  if (neighbors.rows() != connectE2.rows() || neighbors.cols() != n) return status::bad_argument(2);
  if (start >= n) return status::bad_argument(3);
  reorient_walk walk(connectE2, neighbors);
  // Seeds are searched upwards from the reference edge only.
  std::size_t s = start;
  do {
    while (s < n && walk.visited(s)) ++s;
    if (s < n) walk.pass(s);
  } while (all_components != 0 && s < n);
  return walk.status();
}

}  // namespace tavix::filum
