// A bit-level I2C master: a clock divider counter, a bit counter, a shift
// register and a controller of eight states, 24 latches. Each SCL period
// is four phases of DIVIDER clocks; the command inputs are read where the
// controller decides.
module i2c_master #(parameter DIVIDER = 250) (
    input  wire       clk,
    input  wire       rst_n,
    input  wire       enable,
    input  wire       cmd_start,
    input  wire       cmd_stop,
    input  wire       cmd_read,
    input  wire       cmd_write,
    input  wire       cmd_repeat,
    input  wire       ack_in,
    input  wire [6:0] addr,
    input  wire [7:0] data_in,
    input  wire [7:0] data_alt,
    input  wire       use_alt,
    input  wire       scl_in,
    input  wire       sda_in,
    output wire       scl_out,
    output wire       sda_out,
    output wire       busy,
    output wire [7:0] data_out,
    output wire       nack
);
  localparam IDLE = 3'd0, START = 3'd1, ADDR = 3'd2, ACK_A = 3'd3,
             WRITE = 3'd4, READ = 3'd5, ACK_D = 3'd6, STOP = 3'd7;

  reg [2:0] state;
  reg [7:0] div;      // clock divider
  reg [1:0] phase;    // quarter of an SCL period
  reg [2:0] bits;     // bit counter
  reg [7:0] shift;    // shift register

  // The divider waits while a device stretches SCL low in the high phases.
  wire stretch = phase[1] & ~scl_in;
  wire tick = enable & ~stretch & (div == DIVIDER - 1);
  wire last_phase = tick & (phase == 2'd3);
  wire [7:0] word = use_alt ? data_alt : data_in;

  always @(posedge clk or negedge rst_n) begin
    if (!rst_n) begin
      state <= IDLE;
      div <= 8'd0;
      phase <= 2'd0;
      bits <= 3'd0;
      shift <= 8'd0;
    end else begin
      if (state == IDLE || tick) div <= 8'd0;
      else if (enable && !stretch) div <= div + 8'd1;
      if (state == IDLE) phase <= 2'd0;
      else if (tick) phase <= phase + 2'd1;
      case (state)
        IDLE: if (enable && cmd_start) begin
          state <= START;
          shift <= {addr, cmd_read};
        end
        START: if (last_phase) begin
          state <= ADDR;
          bits <= 3'd7;
        end
        ADDR: if (last_phase) begin
          shift <= {shift[6:0], 1'b0};
          if (bits == 3'd0) state <= ACK_A;
          else bits <= bits - 3'd1;
        end
        ACK_A: if (last_phase) begin
          bits <= 3'd7;
          if (sda_in) state <= STOP;
          else if (cmd_read && !cmd_write) state <= READ;
          else begin
            state <= WRITE;
            shift <= word;
          end
        end
        WRITE: if (last_phase) begin
          shift <= {shift[6:0], 1'b0};
          if (bits == 3'd0) state <= ACK_D;
          else bits <= bits - 3'd1;
        end
        READ: if (tick && phase == 2'd2) begin
          shift <= {shift[6:0], sda_in};
        end else if (last_phase) begin
          if (bits == 3'd0) state <= ACK_D;
          else bits <= bits - 3'd1;
        end
        ACK_D: if (last_phase) begin
          bits <= 3'd7;
          if (cmd_stop || (cmd_write && sda_in)) state <= STOP;
          else if (cmd_repeat) begin
            state <= START;
            shift <= {addr, cmd_read};
          end else if (cmd_read) state <= READ;
          else begin
            state <= WRITE;
            shift <= word;
          end
        end
        STOP: if (last_phase) state <= IDLE;
      endcase
    end
  end

  assign scl_out = (state == IDLE) | phase[1];
  assign sda_out = (state == IDLE) ? 1'b1 :
                   (state == START) ? (phase == 2'd0) :
                   (state == STOP) ? phase[1] :
                   (state == ACK_D && cmd_read) ? ~ack_in :
                   (state == READ || state == ACK_A || state == ACK_D) ? 1'b1 : shift[7];
  assign busy = state != IDLE;
  assign data_out = shift;
  assign nack = state == ACK_A & sda_in;
endmodule
