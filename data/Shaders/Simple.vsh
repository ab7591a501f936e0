// Models: positions through "matWorldViewProj", the model's colour and alpha ("Color") as
// the vertex colour, both texture coordinate sets passed on.
uniform mat4 matWorldViewProj;
uniform vec4 Color;

void main()
{
    gl_Position = vec4(inPosition.xyz, 1.0) * matWorldViewProj;
    vColor0 = Color;
    vTexCoord0 = inTexCoord0;
    vTexCoord1 = inTexCoord1;
}
