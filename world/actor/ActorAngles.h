#pragma once
// Angles about the vertical axis, in degrees, as actors, the camera and the player code use
// them. 0 faces -y, 90 faces +x; values are taken modulo 360 by the callers that need it.

// Which way a turn from one angle to another goes the shorter way round (the app module's
// DEGREE_DIRECTION_RIGHT and DEGREE_DIRECTION_LEFT).
enum EDegreeDirection : int {
    DEGREE_DIRECTION_RIGHT = 1,  // the angle decreases
    DEGREE_DIRECTION_LEFT = 2,   // the angle increases
};

// The shared linear step: (b - a) t + a.
float Interpolate(float a, float b, float t);

// (540 - camera rotation) mod 360: the actor faces away from the camera.
float CameraRotationToActorRotation(float cameraRotation);
// The angle between a and b the shorter way round, 0 to 180.
float GetDegreeDifference(float a, float b);
// The direction from (x1, y1) to (x2, y2).
float GetDegreeBetweenPoints(float x1, float y1, float x2, float y2);
// The direction of (dx, dy), each floored first; a zero vector gives 90 (never NaN).
float GetDegreeFromDirection(float dx, float dy);
// DEGREE_DIRECTION_RIGHT or DEGREE_DIRECTION_LEFT for the turn from `from` to `to`.
int GetRotatingDirection(float from, float to);
// The angle at fraction t of the turn from a to b the shorter way round. The result may lie
// outside 0-360 (a turn from 350 to 10 runs through 370); callers take it modulo 360.
float GetInterpolatedDegree(float a, float b, float t);
