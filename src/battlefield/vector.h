// The battlefield's one shared value type: a point or velocity in field
// pixels (x right, y down, z height above ground).
#pragma once

struct Vector {
    double x, y, z;
};
