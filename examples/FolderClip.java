import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.util.Arrays;
import javax.imageio.ImageIO;

/** The PNG and JPEG files of a folder, in the order of their names. */
final class FolderClip implements Clip {
  private final File[] files;
  private final BufferedImage first;

  FolderClip(File folder) throws IOException {
    files = folder.listFiles((parent, name) -> name.matches("(?i)[^.].*\\.(png|jpe?g)"));
    if (files == null)
      throw new IOException("cannot open the folder " + folder);
    if (files.length == 0)
      throw new IOException("no PNG or JPEG files in " + folder);
    Arrays.sort(files);
    first = read(files[0]);
  }

  @Override
  public int length() {
    return files.length;
  }

  @Override
  public BufferedImage frame(int index) throws IOException {
    BufferedImage frame = read(files[index]);
    if (frame.getWidth() != first.getWidth() || frame.getHeight() != first.getHeight()) {
      throw new IOException(String.format("%s is %d x %d, but the first frame is %d x %d",
          files[index], frame.getWidth(), frame.getHeight(), first.getWidth(), first.getHeight()));
    }
    return frame;
  }

  private static BufferedImage read(File file) throws IOException {
    try {
      BufferedImage picture = ImageIO.read(file);
      if (picture == null)
        throw new IOException("not a PNG or JPEG picture");
      return picture;
    } catch (IOException | RuntimeException e) {
      throw new IOException("cannot read " + file + ": " + e.getMessage(), e);
    }
  }
}
