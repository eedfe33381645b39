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

    // What was given is taken back when the pools go: no pointer of the game
    // (nor a row of the memory table) is left at these buffers for a later
    // test of the process, and their counts are empty.
    ~ObjectPools()
    {
        if (take_back(objects, game_objects))
            game_objects_limit = 0, next_object = 0;
        if (take_back(points, game_object_points))
            game_object_points_limit = 0, next_object_point = 0;
        if (take_back(faces3, game_object_faces3))
            game_object_faces3_limit = 0, next_object_face3 = 0;
        if (take_back(faces4, game_object_faces4))
            game_object_faces4_limit = 0, next_object_face4 = 0;
        if (take_back(normals, game_normals))
            game_normals_limit = 0, next_normal = 0;
        if (take_back(face_tex, game_face_textures))
            face_textures_limit = 0, next_face_texture = 0;
        if (take_back(textures, game_textures, MemG_TEXTURES))
            game_textures_limit = 0, next_floor_texture = 0;
        if (take_back(anims, game_anim_tmaps))
            game_anim_tmaps_limit = 0;
        if (take_back(prim_tex, prim4_textures, MemG_PRIM4_TEXTURES))
            prim4_textures_count = 0;
        if (take_back(prim_ftex, prim_face_textures, MemG_PRIM_FACE_TEXTURES))
            prim_face_textures_count = 0;
        if (take_back(prim_points, prim_object_points, MemG_PRIM_OBJECT_POINTS))
            next_prim_object_point = 0;
        if (take_back(prim_faces3, prim_object_faces3, MemG_PRIM_OBJECT_FACES3))
            prim_object_faces3_limit = 0, next_prim_object_face3 = 0;
        if (take_back(prim_faces4, prim_object_faces4, MemG_PRIM_OBJECT_FACES4))
            prim_object_faces4_limit = 0, next_prim_object_face4 = 0;
        if (take_back(prim_objs, prim_objects, MemG_PRIM_OBJECTS))
            next_prim_object = 0;
    }
    // Whether `ptr` still held `v`'s records (or was already cleared, as by
    // reset_memory_table): then it holds none, and its counts are emptied.
    template <typename T, typename P>
    static bool take_back(std::vector<T> &v, P *&ptr, int row = -1)
    {
        if (v.empty())
            return false;
        if (row >= 0 && mem_game[row].Buffer == v.data())
            mem_game[row].Buffer = nullptr;
        if (ptr != v.data() && ptr != nullptr)
            return false;
        ptr = nullptr;
        return true;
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
