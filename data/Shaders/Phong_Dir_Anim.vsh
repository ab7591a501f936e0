// Per-pixel lighting, light passes for skinned models: the position and normal blended from up
// to four of the 55 "Bones" matrices by the vertex's weights, then as the static variant.
uniform mat4 matWorldViewProj;
uniform mat4 matWorld;
uniform mat4 Bones[55];

void main()
{
    // Indices come from file bytes; keep them inside the array whatever they say.
    ivec4 index = clamp(ivec4(inBlendIndices + 0.5), ivec4(0), ivec4(54));
    vec4 p = vec4(inPosition.xyz, 1.0);
    vec4 n = vec4(inNormal, 0.0);
    vec3 skinned = vec3(0.0);
    vec3 normal = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        skinned += (p * Bones[index[i]]).xyz * inBlendWeight[i];
        normal += (n * Bones[index[i]]).xyz * inBlendWeight[i];
    }
    vec4 posed = vec4(skinned, 1.0);
    gl_Position = posed * matWorldViewProj;
    vColor0 = vec4(1.0);
    vTexCoord0 = inTexCoord0;
    vTexCoord1 = inTexCoord1;
    vTexCoord2 = vec4((posed * matWorld).xyz, 1.0);
    vTexCoord3 = vec4((vec4(normal, 0.0) * matWorld).xyz, 0.0);
}
