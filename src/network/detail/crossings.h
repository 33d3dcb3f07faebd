// Crossings between the edges of chains of nodes in 2D: the places where a
// mesh of a domain's boundary cannot be filled by a 2D mesher.
//
// Two edges cross when they have a point in common (a proper crossing, an
// end touching the other edge, or a collinear overlap), unless they share a
// node: curves that meet at a vertex node, and neighbouring edges of one
// chain, are joined there, not crossed.
//
// The edges are cut into pieces no longer than the grid's cell and bucketed
// by cell; only edges that share a cell are compared. With the cell as wide
// as the mean edge, the buckets hold O(e) entries in all, so a network of e
// edges costs O(e log e) unless many edges crowd into one cell.
#pragma once

#include <tavix/dense.h>

namespace tavix::filum::detail {

/// A point shared by edge `edge_a` of chain `chain_a` and edge `edge_b` of
/// chain `chain_b`; edge k of a chain joins its entries k and k + 1.
struct crossing {
  unsigned int chain_a, edge_a;  ///< the first edge in chain order
  unsigned int chain_b, edge_b;
  double x, y;                   ///< a common point (for an overlap, one of its ends)
};

/// Finds the crossings between the edges of the chains, columns of `pos`
/// (2 rows, finite); chain c is nodes[offsets[c]] .. nodes[offsets[c+1] - 1]
/// (offsets non-decreasing, its last entry nodes.size(); every node a column
/// of pos). With `same_chain` false only edges of different chains are
/// compared.
/// @param[out] out  the crossings, sorted by (chain_a, edge_a, chain_b,
///                  edge_b), each pair of edges once
/// @retval 0    success
/// @retval -199 storage could not be had; `out` is then empty
int find_crossings(dense2D<double> const& pos, dense1D<unsigned int, 8> const& offsets,
                   dense1D<unsigned int, 8> const& nodes, bool same_chain,
                   dense1D<crossing, 8>& out);

/// Whether segments [p, q] and [r, s] have a point in common; if so, one
/// such point in `at`.
bool segments_meet(double const* p, double const* q, double const* r, double const* s,
                   double at[2]);

}  // namespace tavix::filum::detail
