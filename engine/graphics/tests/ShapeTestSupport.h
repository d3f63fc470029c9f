/*
 * Builders fill a shape record or moving sphere in one expression, and ExpectNear compares vectors
 * axis by axis, tagging each failure with a label.
 */
#pragma once
// Small helpers the tests of collision shapes, placed objects and the sphere tree share.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/BaseCollisionInstance.h"

namespace graphicstest {

// Each axis is checked on its own against the same tolerance, so a failure shows which component
// drifted.
inline void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const std::string& what,
                       float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

inline SCollisionShapeData ShapeRecord(uint32_t type, D3DXVECTOR3 position, D3DXVECTOR3 dimensions,
                                       D3DXQUATERNION rotation = D3DXQUATERNION(0, 0, 0, 1)) {
    SCollisionShapeData data;
    data.type = type;
    data.position = position;
    data.dimensions = dimensions;
    data.rotation = rotation;
    return data;
}

// The sphere moves from last to current; both positions are needed for sweep tests.
inline SMovingSphere MovingSphere(D3DXVECTOR3 last, D3DXVECTOR3 current, float radius) {
    SMovingSphere sphere;
    sphere.lastPosition = last;
    sphere.position = current;
    sphere.radius = radius;
    return sphere;
}

}  // namespace graphicstest
