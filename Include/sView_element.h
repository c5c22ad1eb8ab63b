#pragma once
// An element of the scene's display list: a shape, polygon, group or callback placed in the
// world. The engine's view module defines the record here, so what a plug-in sets is the
// engine's own layout.
//
// Plug-ins get elements from the host (PlaceShape and the like) and hand them back; of their
// fields they may set only the flags below that say so, after each placing (a new level of
// detail is a new element).
#include <cstdint>

#include "Include/EngineHandles.h"
#include "Include/Geometry.h"

// Element kinds; 0 while in the pool.
inline constexpr uint32_t E_POLYGON = 1;
inline constexpr uint32_t E_SHAPE = 2;
inline constexpr uint32_t E_GROUP = 3;
inline constexpr uint32_t E_CALLBACK = 5;

// Element flags. Plug-ins may set kElemNotLit, kElemDepthTest and kElemLastPass.
inline constexpr uint32_t kElemAltBlend = 0x1;  // into bit 0 of every projected vertex
inline constexpr uint32_t kElemHidden = 0x4;    // kept, not drawn
inline constexpr uint32_t kElemNotLit = 0x8;    // no point lights, no sun light
inline constexpr uint32_t kElemNotFogged = 0x10;
inline constexpr uint32_t kElemEnvMap = 0x20;    // texture coordinates from the normals
inline constexpr uint32_t kElemComputeU = 0x40;  // with or without kElemEnvMap
inline constexpr uint32_t kElemComputeV = 0x80;
inline constexpr uint32_t kElemDepthTest = 0x100;
inline constexpr uint32_t kElemDepthAlways = 0x200;  // the depth test always passes
inline constexpr uint32_t kElemDepthBits = kElemDepthTest | kElemDepthAlways;
inline constexpr uint32_t kElemPolygonList = 0x400;  // made by view_add_polygon_list
inline constexpr uint32_t kElemFirstPass = 0x800;    // drawn first, with depth bits 0x300
inline constexpr uint32_t kElemLastPass = 0x1000;    // drawn last, with depth bit 0x100 only
// Drawn behind everything, before the first pass, with depth bits 0x300: what lies beyond even
// the first-pass elements (the sun beyond the cloud layer, whose gaps must show it).
inline constexpr uint32_t kElemBackdrop = 0x2000;
// Clip flags the view render sets each frame.
inline constexpr uint32_t kElemClipNear = 0x10000;
inline constexpr uint32_t kElemClipFar = 0x20000;
inline constexpr uint32_t kElemClipX = 0xC0000;
inline constexpr uint32_t kElemClipY = 0x300000;
inline constexpr uint32_t kElemClipMask = 0x3F0000;

struct sView_element {
    sView_element* next;  // the ring the element is in
    sView_element* prev;
    sVector position;  // world units
    sVector centre;    // of the geometry, element units: world = position + (centre << shift)
    int32_t box[6];    // min x, y, z, max x, y, z
    sMatrix* matrix;   // orientation; null = world axes
    uint32_t kind;
    uint32_t flags;
    int32_t shift;        // geometry in units of 2^shift world units
    int32_t radius;       // world units
    int32_t sort_radius;  // added to the distance when sorting (callbacks: subtracted)
    int32_t user_value;
    int32_t bucket;  // 1..1024; 0 when never bucketed
    void* geometry;  // sGPolygon (kind 1) or sView_shape (kinds 2 and 3)
    element_draw_fn draw;
    int32_t spare;
    void* owner;                   // set by the shape code
    vertex_light_fn vertex_light;  // null: the scene's routine
    edge_light_fn edge_light;
};
