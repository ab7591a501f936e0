// Per-pixel lighting, ambient pass for skinned models: Phong_Amb.vsh with each position blended
// from up to four of the 55 "Bones" matrices by the vertex's weights.
uniform mat4 matWorldViewProj;
uniform mat4 Bones[55];

void main()
{
    // Indices come from file bytes; keep them inside the array whatever they say.
    ivec4 index = clamp(ivec4(inBlendIndices + 0.5), ivec4(0), ivec4(54));
    vec4 p = vec4(inPosition.xyz, 1.0);
    vec3 skinned = (p * Bones[index.x]).xyz * inBlendWeight.x + (p * Bones[index.y]).xyz * inBlendWeight.y +
                   (p * Bones[index.z]).xyz * inBlendWeight.z + (p * Bones[index.w]).xyz * inBlendWeight.w;
    gl_Position = vec4(skinned, 1.0) * matWorldViewProj;
    vColor0 = vec4(1.0);
    vTexCoord0 = inTexCoord0;
    vTexCoord1 = inTexCoord1;
}
