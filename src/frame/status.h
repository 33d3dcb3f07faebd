// The status convention of the exported functions: 0 on success (also when
// there is nothing to do), minus the position of a rejected argument counted
// from 1, and one code for storage that could not be had.
#pragma once

namespace tavix::filum::status {

constexpr int ok = 0;
constexpr int out_of_memory = -199;

/// Status of the argument at 1-based position k of the signature.
constexpr int bad_argument(int k) { return -k; }

}  // namespace tavix::filum::status
