#pragma once
// Small model files with numbers simple enough to check by hand, for the tests of the model
// runtime and of what draws and animates it.
//
// The body skeleton: "root" at the origin and "arm" 10 units along +x from it.
// The character file (model "character" on that skeleton):
//  - mesh 0 "quad", skinned: (0,-5,0) and (0,5,0) on "root"; (20,-5,0) 0.75 on "arm" and 0.25
//    on "root"; (20,5,0) on "arm"; normals +z; material "Skin";
//  - mesh 1 "shield", rigid on "root" (bone 0): a 4 x 4 square at z = 1; material "Cloth";
//  - mesh 2 "ground", rigid, two texture-coordinate sets (PNT2); material "BlendGround";
//  - mesh 3 "decal", rigid on "arm", without normals; materials "Cloth" and "Skin", and a
//    second triangle group whose material index (5) lies outside them;
//  - materials: "Skin" (diffuse "skin.dds", opacity "skin_alpha.dds", "Two-sided" 1),
//    "Cloth" (diffuse "cloth.dds", "Two-sided" 2), "BlendGround" (maps "Grass" and "Rock"),
//    "Grass" (diffuse "grass.dds"), "Rock" (diffuse "rock.dds");
//  - animation "rotate": one second, "arm" turns from its rest to 90 degrees about +z.
// The hair file: a skeleton "root", "arm", "ponytail" and a skinned mesh "hair" bound to "arm"
// and "ponytail", so that bound to the body skeleton one name is missing.
// The motion file: no models, one animation "walk": one second of root motion, "root" moving
// from (0,0,0) through (0,50,2) at 0.5 s to (0,100,0).
#include "tools/model/ModelWriter.h"

namespace modeltool::fixtures {

gr::Skeleton BodySkeleton();
SMesh SkinnedQuad();
SMesh RigidShield();
SMesh Pnt2Ground();
SMesh DecalWithoutNormals();
gr::Animation RotateAnimation();
gr::Animation WalkAnimation();

SModelFile CharacterFile();
SModelFile HairFile();
SModelFile MotionFile();

}  // namespace modeltool::fixtures
