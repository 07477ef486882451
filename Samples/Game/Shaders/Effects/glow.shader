@OpenGL2.Vertex
#version 120
// Light that glows by itself, such as fire: the material's diffuse colour times the
// instance colour and the vertex colour, unlit, its alpha scaling the colour for
// additive blending.
uniform mat4 projectioncameramatrix;
uniform mat4 entitymatrix;
uniform vec4 materialcolordiffuse;
attribute vec3 vertex_position;
attribute vec4 vertex_color;
varying vec4 ex_color;

void main()
{
    // The instance colour travels in the w components of the matrix's rows, which
    // arrive here as its columns; they must be the identity's before it transforms.
    mat4 entity = entitymatrix;
    vec4 instancecolor = vec4(entity[0][3], entity[1][3], entity[2][3], entity[3][3]);
    entity[0][3] = 0.0;
    entity[1][3] = 0.0;
    entity[2][3] = 0.0;
    entity[3][3] = 1.0;
    gl_Position = projectioncameramatrix * (entity * vec4(vertex_position, 1.0));
    // Vertex colours are stored inverted, so that an absent colour array reads white.
    ex_color = materialcolordiffuse * instancecolor * vec4(1.0 - vertex_color.rgb, vertex_color.a);
}
@OpenGL2.Fragment
#version 120
varying vec4 ex_color;

void main()
{
    gl_FragColor = vec4(ex_color.rgb * ex_color.a, 1.0);
}
