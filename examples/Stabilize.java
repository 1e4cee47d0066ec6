import com.corvane.android.vopa.vision.Image;
import com.corvane.android.vopa.vision.ImageSequenceStabilizer;
import com.corvane.android.vopa.vision.Utils;
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import java.io.BufferedOutputStream;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.imageio.ImageIO;

/**
 * A folder of shaky frames in, a folder of stable frames out. {@code scripts/demo} builds and runs
 * it, and explains the arguments.
 */
public final class Stabilize {
  private static final Map<String, Integer> TRANSFORMATIONS =
      Map.of("phase", ImageSequenceStabilizer.TRANSFORMATION_PHASE_CORRELATION, //
          "features", ImageSequenceStabilizer.TRANSFORMATION_FEATURES_BILINEAR, //
          "features-nearest", ImageSequenceStabilizer.TRANSFORMATION_FEATURES_NEAREST, //
          "grid-phase", ImageSequenceStabilizer.TRANSFORMATION_GRID_PHASE, //
          "grid-mutual", ImageSequenceStabilizer.TRANSFORMATION_GRID_MUTUAL_INFO);

  private static final Map<String, Integer> SMOOTHINGS =
      Map.of("group", ImageSequenceStabilizer.SMOOTHING_GROUP_NEAREST, //
          "markov", ImageSequenceStabilizer.SMOOTHING_MARKOV_CHAIN, //
          "center", ImageSequenceStabilizer.SMOOTHING_TO_CENTER, //
          "first", ImageSequenceStabilizer.SMOOTHING_TO_FIRST_FRAME, //
          "none", ImageSequenceStabilizer.SMOOTHING_NONE);

  private final long stabilizer = ImageSequenceStabilizer.init();
  private final List<String> folders = new ArrayList<>();
  private boolean sizeGiven;

  public static void main(String[] args) {
    try {
      new Stabilize().run(args);
    } catch (IOException | IllegalArgumentException e) {
      System.err.println("Error: " + e.getMessage());
      System.exit(1);
    }
  }

  private void run(String[] args) throws IOException {
    try {
      for (String arg : args) apply(arg);
      if (folders.size() != 2)
        throw new IllegalArgumentException("expected two folders");
      String frames = folders.get(0);
      Clip clip = frames.equals("-") ? new ShakyClip() : new FolderClip(new File(frames));
      stabilize(clip, new File(folders.get(1)));
    } finally {
      ImageSequenceStabilizer.release(stabilizer);
    }
  }

  private void apply(String arg) {
    String value = arg.substring(arg.indexOf('=') + 1);
    Matcher size = Pattern.compile("--size=([1-9]\\d{0,3})x([1-9]\\d{0,3})").matcher(arg);
    if (arg.startsWith("--transformation=") && TRANSFORMATIONS.containsKey(value)) {
      int type = TRANSFORMATIONS.get(value);
      ImageSequenceStabilizer.setTransformationCalculationType(stabilizer, type);
    } else if (arg.startsWith("--smoothing=") && SMOOTHINGS.containsKey(value)) {
      ImageSequenceStabilizer.setSmoothingType(stabilizer, SMOOTHINGS.get(value));
    } else if (size.matches()) {
      ImageSequenceStabilizer.setStableImageSize(
          stabilizer, Integer.parseInt(size.group(1)), Integer.parseInt(size.group(2)));
      sizeGiven = true;
    } else if (arg.equals("--fixed-aspect")) {
      ImageSequenceStabilizer.useFixedAspect(stabilizer, true);
    } else if (arg.equals("--salient")) {
      ImageSequenceStabilizer.useSalientRegion(stabilizer, true);
    } else if (arg.equals("--single-thread")) {
      Utils.setProcessingMode(0);
    } else if (arg.startsWith("--")) {
      throw new IllegalArgumentException("cannot make sense of " + arg + "; try --help");
    } else {
      folders.add(arg);
    }
  }

  private void stabilize(Clip clip, File output) throws IOException {
    BufferedImage first = clip.frame(0);
    if (!sizeGiven) {
      ImageSequenceStabilizer.setStableImageSize(stabilizer, first.getWidth(), first.getHeight());
    }

    MeanImage before = new MeanImage();
    for (int i = 0; i < clip.length(); i++) {
      BufferedImage frame = clip.frame(i);
      addImage(frame);
      before.add(frame);
      report("Measuring", i, clip);
    }

    MeanImage after = new MeanImage();
    output.mkdirs();
    for (int i = 0; i < clip.length(); i++) {
      BufferedImage stable = getStableImage(clip.frame(i));
      write(stable, new File(output, String.format("stable-%04d.png", i)));
      after.add(stable);
      report("Rendering", i, clip);
    }

    File picture = new File(output, "before-after.png");
    write(sideBySide(before.mean(), after.mean()), picture);
    int[] rect = new int[4];
    ImageSequenceStabilizer.getStableRect(stabilizer, rect);
    System.out.printf("Wrote %d stable frames to %s, each from %d x %d of %d x %d pixels.%n",
        clip.length(), output, rect[2] - rect[0], rect[3] - rect[1], first.getWidth(),
        first.getHeight());
    System.out.printf("%s shows the mean of the frames before and after.%n", picture);
  }

  private void addImage(BufferedImage frame) {
    int[] pixels = MeanImage.pixelsOf(frame);
    long image = Image.initInt(pixels, frame.getWidth(), frame.getHeight(), Image.FORMAT_BGRA32);
    ImageSequenceStabilizer.addImage(stabilizer, image);
    Image.releaseInt(image, pixels);
  }

  private BufferedImage getStableImage(BufferedImage frame) throws IOException {
    int[] pixels = MeanImage.pixelsOf(frame);
    long image = Image.initInt(pixels, frame.getWidth(), frame.getHeight(), Image.FORMAT_BGRA32);
    long stable = ImageSequenceStabilizer.getStableImage(stabilizer, image);
    Image.releaseInt(image, pixels);

    int width = Image.getWidth(stable);
    int height = Image.getHeight(stable);
    byte[] bytes = Image.getData(stable);
    Image.release(stable, bytes);
    if (bytes == null)
      throw new IOException("the library gave no stable image; its log says why");

    int[] stablePixels = new int[width * height];
    ByteBuffer.wrap(bytes).order(ByteOrder.LITTLE_ENDIAN).asIntBuffer().get(stablePixels);
    return MeanImage.pictureOf(stablePixels, width, height);
  }

  private static void report(String step, int index, Clip clip) {
    int done = index + 1;
    if (done % 10 == 0 || done == clip.length()) {
      System.out.printf("%s frame %d of %d%n", step, done, clip.length());
    }
  }

  private static BufferedImage sideBySide(BufferedImage left, BufferedImage right) {
    int rightStart = left.getWidth() + 8;
    int height = Math.max(left.getHeight(), right.getHeight());
    BufferedImage both =
        new BufferedImage(rightStart + right.getWidth(), height, BufferedImage.TYPE_INT_RGB);
    Graphics2D canvas = both.createGraphics();
    canvas.drawImage(left, 0, 0, null);
    canvas.drawImage(right, rightStart, 0, null);
    canvas.dispose();
    return both;
  }

  private static void write(BufferedImage picture, File file) throws IOException {
    try (OutputStream stream = new BufferedOutputStream(new FileOutputStream(file))) {
      ImageIO.write(picture, "png", stream);
    }
  }
}
