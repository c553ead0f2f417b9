#include "effects/ScreenSpace.h"

#include <GL/gl.h>


void openScreenSpace(int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void closeScreenSpace()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void emitTexturedQuad(const Rect& position, const Rect& texCoords)
{
    glTexCoord2f(texCoords.left, texCoords.bottom);
    glVertex3f(position.left, position.bottom, 0.0f);
    glTexCoord2f(texCoords.left, texCoords.top);
    glVertex3f(position.left, position.top, 0.0f);
    glTexCoord2f(texCoords.right, texCoords.top);
    glVertex3f(position.right, position.top, 0.0f);
    glTexCoord2f(texCoords.right, texCoords.bottom);
    glVertex3f(position.right, position.bottom, 0.0f);
}

void drawTexturedQuad(const Rect& position, const Rect& texCoords)
{
    glBegin(GL_QUADS);
    emitTexturedQuad(position, texCoords);
    glEnd();
}

void drawFullQuad(float width, float height)
{
    drawTexturedQuad({0.0f, 0.0f, width, height}, {0.0f, 0.0f, 1.0f, 1.0f});
}

void drawPlainQuad(const Rect& position)
{
    glBegin(GL_QUADS);
    glVertex3f(position.left, position.bottom, 0.0f);
    glVertex3f(position.left, position.top, 0.0f);
    glVertex3f(position.right, position.top, 0.0f);
    glVertex3f(position.right, position.bottom, 0.0f);
    glEnd();
}
