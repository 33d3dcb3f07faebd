// Reading the curves of a GeoJSON file: the rings of Polygons and
// MultiPolygons (outer boundaries and holes) and the lines of LineStrings and
// MultiLineStrings, grouped by feature.
#pragma once

#include <istream>
#include <string>

#include "network_input.h"

namespace filum_tool {

/// Reads a GeoJSON text (a FeatureCollection, a Feature or a bare geometry)
/// and appends its curves to `input`; `name` is used in messages and names
/// the group of a bare geometry.
///
/// Each feature with curves is one group, named after its "name" (or "NAME")
/// property, else its "id", else "feature K" (K its index in "features").
/// A polygon ring must be closed (first position equal to the last) and have
/// at least 4 positions; it becomes a closed curve without the repeated
/// point. A LineString needs 2 positions; one whose first position equals its
/// last is a closed curve. Positions have 2 or 3 numbers (further values are
/// ignored), the same count throughout, and within `input` when it already
/// holds curves. Features without geometry (null) are skipped.
///
/// On failure returns false, leaves `input` as it was, and sets `error` to
/// "NAME:LINE:COLUMN: problem" for text that is not JSON, or to
/// "NAME: /json/pointer: problem" for JSON that is not a supported GeoJSON
/// object, a file without any curve included.
bool read_geojson(std::istream& in, std::string const& name, NetworkInput& input,
                  std::string& error);

/// Opens `path` and reads it with read_geojson.
bool read_geojson_file(std::string const& path, NetworkInput& input, std::string& error);

/// Whether `path` names a GeoJSON file (extension .geojson or .json).
bool is_geojson_path(std::string const& path);

}  // namespace filum_tool
