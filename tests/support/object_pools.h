// The map's object arrays and the prim-object arrays, held in a test's own
// buffers and registered where the game looks for them.
#pragma once
#include <vector>

#include "engine_records.h"
#include "enginprim.h"
#include "memory_table.h"

struct ObjectPools {
    std::vector<ObjectPoint> points, prim_points;
    std::vector<ObjectFace3> faces3, prim_faces3;
    std::vector<ObjectFace4> faces4, prim_faces4;
    std::vector<Object> objects, prim_objs;
    std::vector<Normal> normals;
    std::vector<FaceTexture> face_tex, prim_ftex;
    std::vector<FloorTexture> textures, prim_tex;
    std::vector<AnimTmap> anims;

    // Gives `ptr` n zeroed records; a row of the memory table also learns them.
    template <typename T, typename P>
    static void give(std::vector<T> &v, P *&ptr, size_t n, int row = -1)
    {
        v.assign(n, T{});
        ptr = v.data();
        if (row >= 0) {
            mem_game[row].Buffer = v.data();
            mem_game[row].N = (u32)n;
        }
    }

    struct Sizes {
        u32 objects, points, faces3, faces4, normals, face_textures, textures;
    };

    // The map's objects (unless 0 of them are asked for), points, faces,
    // normals and textures, each with its limit; the use counters start at 1.
    void give_objects(const Sizes &n)
    {
        if (n.objects != 0) {
            give(objects, game_objects, n.objects);
            game_objects_limit = n.objects;
        }
        give(points, game_object_points, n.points);
        game_object_points_limit = n.points;
        give(faces3, game_object_faces3, n.faces3);
        game_object_faces3_limit = n.faces3;
        give(faces4, game_object_faces4, n.faces4);
        game_object_faces4_limit = n.faces4;
        give(normals, game_normals, n.normals);
        game_normals_limit = n.normals;
        give(face_tex, game_face_textures, n.face_textures);
        face_textures_limit = n.face_textures;
        give(textures, game_textures, n.textures, MemG_TEXTURES);
        game_textures_limit = n.textures;
        give(anims, game_anim_tmaps, 66);
        game_anim_tmaps_limit = 66;
        next_object = next_object_point = next_object_face3 = next_object_face4 = 1;
        next_normal = next_face_texture = next_floor_texture = 1;
    }

    // The prim-object arrays at the sizes the memory table gives them.
    void give_prims()
    {
        give(prim_tex, prim4_textures, 1200, MemG_PRIM4_TEXTURES);
        give(prim_ftex, prim_face_textures, 500, MemG_PRIM_FACE_TEXTURES);
        give(prim_points, prim_object_points, 2000, MemG_PRIM_OBJECT_POINTS);
        give(prim_faces3, prim_object_faces3, 800, MemG_PRIM_OBJECT_FACES3);
        give(prim_faces4, prim_object_faces4, 1300, MemG_PRIM_OBJECT_FACES4);
        prim_object_faces3_limit = 800;
        prim_object_faces4_limit = 1300;
        give(prim_objs, prim_objects, 60, MemG_PRIM_OBJECTS);
        next_prim_object = 0;
    }
};
