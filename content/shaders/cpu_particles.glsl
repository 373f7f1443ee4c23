// Placing the vertices of processor-made particles and trails, in world space. Each vertex
// carries its particle's centre (in_Position, in the renderer's space), its corner (in_UV1), its
// world velocity or ribbon direction (in_Normal) and how to place the corner (in_UV2.x):
// 0 the vertex stands where it is, 1 a quad facing the camera, 2 a quad facing the camera about
// the world's y, 3 a quad stretched along the velocity (corner.x along it, corner.y across),
// 4 a ribbon across in_Normal facing the camera.
vec3 ParticleWorldPosition() {
    vec3 world = ObjectToWorldPos(in_Position);
    int mode = int(in_UV2.x + 0.5);
    // The camera's axes in the world: the rows of the view matrix's turn.
    vec3 right = vec3(kalvet_MatrixV[0][0], kalvet_MatrixV[1][0], kalvet_MatrixV[2][0]);
    vec3 up = vec3(kalvet_MatrixV[0][1], kalvet_MatrixV[1][1], kalvet_MatrixV[2][1]);
    vec3 facing = vec3(kalvet_MatrixV[0][2], kalvet_MatrixV[1][2], kalvet_MatrixV[2][2]);
    if (mode == 1) return world + right * in_UV1.x + up * in_UV1.y;
    if (mode == 2) {
        vec3 flat_ = vec3(right.x, 0.0, right.z);
        flat_ = length(flat_) > 1e-6 ? normalize(flat_) : vec3(1.0, 0.0, 0.0);
        return world + flat_ * in_UV1.x + vec3(0.0, in_UV1.y, 0.0);
    }
    if (mode == 3) {
        vec3 along = in_Normal - dot(in_Normal, facing) * facing;
        along = length(along) > 1e-6 ? normalize(along) : up;
        vec3 across = normalize(cross(facing, along));
        return world + along * in_UV1.x + across * in_UV1.y;
    }
    if (mode == 4) {
        vec3 side = cross(in_Normal, _WorldSpaceCameraPos - world);
        side = length(side) > 1e-8 ? normalize(side) : up;
        return world + side * in_UV1.x;
    }
    return world;
}

vec4 ParticleClipPosition(vec3 world) { return kalvet_MatrixVP * vec4(world, 1.0); }
